// The labelled-position reader: the result is taken off the end of each line, and what is
// left is the FEN.
#include "tools/varn-tool/tuning/labels.h"

#include "tools/varn-tool/chess/chess.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

double scoreOfText(std::string_view t) {
  const double r = resultOfText(t);
  if (r != RESULT_UNKNOWN) return r;
  if (t == "1" || t == "1.0" || t == "1.00") return 1;
  if (t == "0" || t == "0.0" || t == "0.00") return 0;
  if (t == "0.5" || t == "0.50" || t == "1/2" || t == ".5") return 0.5;
  return RESULT_UNKNOWN;
}

// Splits a line into its FEN and its result; false when the line ends in no result.
bool splitLine(std::string_view line, std::string_view& fen, double& result) {
  std::string_view s = trim(line);
  while (!s.empty() && s.back() == ';') s = trim(s.substr(0, s.size() - 1));
  if (s.empty()) return false;

  std::size_t start;
  std::string_view field;
  const char last = s.back();
  if (last == ']' || last == '"') {
    const char open = last == ']' ? '[' : '"';
    start = s.rfind(open, s.size() - 2);
    if (start == std::string_view::npos) return false;
    field = trim(s.substr(start + 1, s.size() - start - 2));
  } else {
    start = s.find_last_of(" \t;,");
    if (start == std::string_view::npos) return false;
    field = s.substr(start + 1);
    // After a blank only a game result: a bare number there would be a FEN's move counter.
    const std::string_view before = trim(s.substr(0, start + 1));
    const bool marked = !before.empty() && (before.back() == ';' || before.back() == ',');
    if (!marked && resultOfText(field) == RESULT_UNKNOWN) return false;
  }
  result = scoreOfText(field);
  if (result == RESULT_UNKNOWN) return false;

  fen = trim(s.substr(0, start));
  while (!fen.empty() && (fen.back() == ';' || fen.back() == ',')) fen = trim(fen.substr(0, fen.size() - 1));
  // The EPD operation name in front of a quoted result.
  if (fen.size() > 3 && fen.substr(fen.size() - 3) == " c9") fen = trim(fen.substr(0, fen.size() - 3));
  return true;
}

}  // namespace

LabelledText readLabelledPositions(std::string_view text) {
  text = withoutByteOrderMark(text);
  LabelledText out;
  int lineNumber = 0;
  for (std::size_t p = 0; p < text.size();) {
    std::size_t end = text.find('\n', p);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(p, end - p));
    p = end + 1;
    lineNumber++;
    if (line.empty() || line.front() == '#') continue;

    std::string_view fen;
    double result;
    LabelledPosition lp{};
    std::string problem = "no result at the end of the line";
    if (!splitLine(line, fen, result) || !setUpFen(lp.pos, fen, &problem)) {
      out.errors.push_back({lineNumber, problem});
      continue;
    }
    lp.pos.prev = nullptr;
    lp.result = result;
    lp.line = lineNumber;
    out.positions.push_back(lp);
  }
  return out;
}
