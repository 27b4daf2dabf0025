// PGN text of one game: the tag section (the seven standard tags first, in their order, then
// any others), the moves in SAN with move numbers, a closing comment and the result, lines
// kept within 79 characters.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct PgnGameText {
  std::vector<std::pair<std::string, std::string>> tags;  // Event, Site, ..., then the rest
  int firstMoveNumber = 1;
  bool blackStarts = false;
  std::vector<std::string> sans;
  std::string comment;  // why the game ended; empty for none
  std::string result;   // "1-0", "0-1", "1/2-1/2" or "*"
};

std::string pgnText(const PgnGameText& game);

// A tag value with '\' and '"' escaped as the format asks.
std::string pgnEscape(const std::string& value);
