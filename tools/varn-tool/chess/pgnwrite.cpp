#include "tools/varn-tool/chess/pgnwrite.h"

std::string pgnEscape(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n' || c == '\r') c = ' ';
    out += c;
  }
  return out;
}

std::string pgnText(const PgnGameText& game) {
  std::string out;
  for (const auto& [name, value] : game.tags) out += "[" + name + " \"" + pgnEscape(value) + "\"]\n";
  out += '\n';

  std::string line;
  auto put = [&](const std::string& word) {
    if (!line.empty() && line.size() + 1 + word.size() > 79) {
      out += line + '\n';
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  };
  int number = game.firstMoveNumber;
  bool black = game.blackStarts;
  for (std::size_t i = 0; i < game.sans.size(); ++i) {
    if (!black)
      put(std::to_string(number) + ". " + game.sans[i]);
    else if (i == 0)
      put(std::to_string(number) + "... " + game.sans[i]);
    else
      put(game.sans[i]);
    if (black) ++number;
    black = !black;
  }
  // The closing comment, word by word so that it wraps like the moves; a comment ends at
  // the first '}', so none may appear inside it (nor '{', which some readers nest).
  std::vector<std::string> words;
  std::string word;
  for (char c : game.comment + " ") {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c == '}' ? ')' : c == '{' ? '(' : c;
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i)
    put((i == 0 ? "{" : "") + words[i] + (i + 1 == words.size() ? "}" : ""));
  put(game.result);
  out += line + "\n\n";
  return out;
}
