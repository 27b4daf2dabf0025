// varn-tool personality FILE [FILE2] [-svg OUT]: the 43 weight pairs of a personality file
// against the defaults (or against FILE2), as a table on standard output and, with -svg, as a
// bar chart.
//
// Each file is read by the engine's own loader, so what is shown is what the engine would
// play with: a weight the file does not name shows as 0, a number with trailing letters
// shows as the value of its digits, a line with a fourth token (a trailing comment) is
// ignored. The loader's own reply ("info string N parameters changed out of 43 total")
// comes first on standard output.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eval/evaltables.h"
#include "tools/varn-tool/arguments.h"
#include "tools/varn-tool/chess/chess.h"
#include "tools/varn-tool/tool.h"

namespace {

struct WeightSet {
  std::string label;
  int mg[EVAL_PARAM_COUNT];
  int eg[EVAL_PARAM_COUNT];
};

void copyWeights(WeightSet& set) {
  for (int i = 0; i < EVAL_PARAM_COUNT; i++) {
    set.mg[i] = mgOf(evalParams[i]);
    set.eg[i] = egOf(evalParams[i]);
  }
}

// The engine reports a missing or unreadable file and keeps its weights; here that is an error.
bool readWeights(const char* file, WeightSet& set) {
  struct stat st;
  FILE* f = stat(file, &st) == 0 && S_ISREG(st.st_mode) ? std::fopen(file, "r") : nullptr;
  if (f == nullptr) {
    std::fprintf(stderr, "varn-tool personality: cannot read personality file %s\n", file);
    return false;
  }
  std::fclose(f);
  std::printf("%s: ", file);
  std::fflush(stdout);  // the loader writes its reply straight to the descriptor
  loadPersonality(file);
  copyWeights(set);
  set.label = file;
  return true;
}

bool differs(const WeightSet& a, const WeightSet& b, int i) { return a.mg[i] != b.mg[i] || a.eg[i] != b.eg[i]; }

int countDifferences(const WeightSet& file, const WeightSet& ref) {
  int n = 0;
  for (int i = 0; i < EVAL_PARAM_COUNT; i++) n += differs(file, ref, i);
  return n;
}

void printTable(const WeightSet& file, const WeightSet& ref) {
  std::printf("%-12s %9s %9s   %9s %9s   %s\n", "weight", "mg", "eg", "ref mg", "ref eg", "(tenths of a centipawn)");
  for (int i = 0; i < EVAL_PARAM_COUNT; i++)
    std::printf("%-12s %9d %9d   %9d %9d%s\n", evalParamNames[i], file.mg[i], file.eg[i], ref.mg[i], ref.eg[i],
                differs(file, ref, i) ? "   *" : "");
  std::printf("%d of %d weights differ from %s\n", countDifferences(file, ref), EVAL_PARAM_COUNT,
              ref.label.c_str());
}

// ---------------------------------------------------------------------------------------
// The chart. One row per weight, in the file's order; two panels, middle game and end game.
// In each panel the grey bar is the reference value and the coloured bar the file's, both
// drawn from a zero line in the middle. Every row has its own scale (the largest of its four
// values fills half a panel), since the weights range from single units to queens: a row
// shows how a weight moved, not how it compares with other weights. The numbers beside the
// bars give the exact values and the change.

// A file name is any bytes; the chart is XML in UTF-8. Markup characters become entities,
// and a byte that does not start a character XML allows (a control character, a byte that
// is not UTF-8, a truncated or overlong sequence) is shown as \xNN, so that the name stays
// recognisable and the chart always parses.
std::string xmlEscaped(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '&' || c == '<' || c == '>' || c == '"') {
      out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&quot;";
      i++;
    } else if (const std::size_t length = xmlCharLength(s, i)) {
      out.append(s, i, length);
      i += length;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      out += hex;
      i++;
    }
  }
  return out;
}

constexpr int ROW_HEIGHT = 20;
constexpr int TOP = 96;
constexpr int NAME_WIDTH = 120;
constexpr int BAR_HALF = 110;      // pixels from the zero line to a full bar
constexpr int PANEL_WIDTH = 2 * BAR_HALF + 10;
constexpr int TEXT_WIDTH = 200;    // the values beside each panel
constexpr int PANEL_X[2] = {NAME_WIDTH, NAME_WIDTH + PANEL_WIDTH + TEXT_WIDTH};
constexpr int WIDTH = NAME_WIDTH + 2 * (PANEL_WIDTH + TEXT_WIDTH);
constexpr int HEIGHT = TOP + EVAL_PARAM_COUNT * ROW_HEIGHT + 24;

const char* const REFERENCE_COLOUR = "#a8a8a8";
const char* const SAME_COLOUR = "#4f7cb8";
const char* const CHANGED_COLOUR = "#e07000";

// "36", or "24 -> 34 (+10, x1.42)" when the value changed; the factor only where both values
// have the same sign, so that it reads as "stronger" or "weaker" for penalties too.
std::string valueText(long long v, long long ref) {
  std::string s = std::to_string(v);
  if (v == ref) return s;
  s = std::to_string(ref) + " \u2192 " + s + " (" + (v > ref ? "+" : "") + std::to_string(v - ref);
  if ((ref > 0 && v > 0) || (ref < 0 && v < 0)) {
    char factor[32];
    std::snprintf(factor, sizeof factor, ", \u00d7%.2f", double(v) / double(ref));
    s += factor;
  }
  return s + ")";
}

void bar(FILE* out, int zeroX, int y, int height, double fraction, const char* colour) {
  const int length = int(fraction * BAR_HALF + (fraction < 0 ? -0.5 : 0.5));
  if (length == 0) {
    // A zero value: a short tick on the zero line, so that "0" and "missing" are told apart
    // from a value too small to draw.
    std::fprintf(out, "<rect x=\"%d\" y=\"%d\" width=\"1\" height=\"%d\" fill=\"%s\"/>\n", zeroX, y, height, colour);
    return;
  }
  const int x = length < 0 ? zeroX + length : zeroX;
  std::fprintf(out, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", x, y,
               length < 0 ? -length : length, height, colour);
}

void writeRow(FILE* out, int i, const WeightSet& file, const WeightSet& ref) {
  const int y = TOP + i * ROW_HEIGHT;
  const bool changed = differs(file, ref, i);
  if (changed)
    std::fprintf(out, "<rect x=\"0\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#fff1c9\"/>\n", y, WIDTH, ROW_HEIGHT);
  else if (i % 2)
    std::fprintf(out, "<rect x=\"0\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#f4f4f4\"/>\n", y, WIDTH, ROW_HEIGHT);
  std::fprintf(out, "<text x=\"8\" y=\"%d\" class=\"name%s\">%s</text>\n", y + 14, changed ? " changed" : "",
               evalParamNames[i]);

  const long long values[2][2] = {{file.mg[i], ref.mg[i]}, {file.eg[i], ref.eg[i]}};
  long long scale = 0;
  for (const auto& phase : values)
    for (long long v : phase) scale = std::max(scale, v < 0 ? -v : v);
  for (int p = 0; p < 2; p++) {
    const long long v = values[p][0], r = values[p][1];
    const int zeroX = PANEL_X[p] + 5 + BAR_HALF;
    if (scale > 0) {
      bar(out, zeroX, y + 3, 6, double(r) / double(scale), REFERENCE_COLOUR);
      bar(out, zeroX, y + 10, 7, double(v) / double(scale), v == r ? SAME_COLOUR : CHANGED_COLOUR);
    }
    std::fprintf(out, "<text x=\"%d\" y=\"%d\" class=\"%s\">%s</text>\n", PANEL_X[p] + PANEL_WIDTH + 6, y + 14,
                 v == r ? "value" : "value changed", xmlEscaped(valueText(v, r)).c_str());
  }
}

bool writeChart(const char* path, const WeightSet& file, const WeightSet& ref) {
  FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    std::fprintf(stderr, "varn-tool personality: cannot write %s\n", path);
    return false;
  }
  std::fprintf(out,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n"
               "<style>text{font-family:DejaVu Sans,Arial,sans-serif;font-size:12px;fill:#222}"
               ".name{font-family:DejaVu Sans Mono,monospace}.changed{font-weight:bold;fill:#a04000}"
               ".title{font-size:16px;font-weight:bold}.head{font-weight:bold}.note{fill:#555}</style>\n"
               "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
               WIDTH, HEIGHT, WIDTH, HEIGHT);
  std::fprintf(out, "<text x=\"8\" y=\"22\" class=\"title\">%s against %s</text>\n", xmlEscaped(file.label).c_str(),
               xmlEscaped(ref.label).c_str());
  std::fprintf(out,
               "<text x=\"8\" y=\"42\" class=\"note\">%d of %d weights differ (highlighted). Grey bar: %s; "
               "coloured bar: %s, orange where it differs.</text>\n"
               "<text x=\"8\" y=\"58\" class=\"note\">Each row has its own scale (its largest value fills "
               "half a panel). Values in tenths of a centipawn.</text>\n",
               countDifferences(file, ref), EVAL_PARAM_COUNT, xmlEscaped(ref.label).c_str(),
               xmlEscaped(file.label).c_str());
  const char* const phaseName[2] = {"middle game", "end game"};
  for (int p = 0; p < 2; p++) {
    const int zeroX = PANEL_X[p] + 5 + BAR_HALF;
    std::fprintf(out, "<text x=\"%d\" y=\"%d\" class=\"head\" text-anchor=\"middle\">%s</text>\n", zeroX, TOP - 14,
                 phaseName[p]);
    std::fprintf(out, "<text x=\"%d\" y=\"%d\" class=\"head\">value</text>\n",
                 PANEL_X[p] + PANEL_WIDTH + 6, TOP - 14);
  }
  std::fprintf(out, "<text x=\"8\" y=\"%d\" class=\"head\">weight</text>\n", TOP - 14);
  for (int i = 0; i < EVAL_PARAM_COUNT; i++) writeRow(out, i, file, ref);
  for (int p = 0; p < 2; p++) {
    const int zeroX = PANEL_X[p] + 5 + BAR_HALF;
    std::fprintf(out, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#555\" stroke-width=\"1\"/>\n", zeroX,
                 TOP - 4, zeroX, TOP + EVAL_PARAM_COUNT * ROW_HEIGHT + 4);
  }
  std::fprintf(out, "</svg>\n");
  const bool ok = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "varn-tool personality: cannot write %s\n", path);
    return false;
  }
  return true;
}

int personalityUsage() {
  std::fprintf(stderr,
               "usage: varn-tool personality FILE [FILE2] [-svg OUT]\n"
               "  the 43 weights of FILE, as the engine reads them, against the defaults or FILE2;\n"
               "  -svg OUT also draws them as a bar chart into OUT\n");
  return 2;
}

}  // namespace

int toolPersonality(int argc, char** argv) {
  const char* files[2] = {nullptr, nullptr};
  const char* svg = nullptr;
  int fileCount = 0;
  for (Arguments args{argc, argv}; args.more(); args.advance()) {
    const std::string a = args.current();
    if (a == "-svg") {
      if (svg != nullptr) return personalityUsage();
      svg = args.nextValue();
      if (svg == nullptr) {
        refuseBadValue("personality", "-svg");
        return personalityUsage();
      }
    } else if (a[0] == '-' || fileCount == 2) {
      return personalityUsage();
    } else {
      files[fileCount++] = argv[args.at];
    }
  }
  if (fileCount == 0) return personalityUsage();

  WeightSet file, ref;
  if (!readWeights(files[0], file)) return 1;
  if (fileCount == 2) {
    if (!readWeights(files[1], ref)) return 1;
  } else {
    setDefaultEvalParams();
    copyWeights(ref);
    ref.label = "the defaults";
  }

  printTable(file, ref);
  if (svg != nullptr) {
    if (!writeChart(svg, file, ref)) return 1;
    std::printf("chart written to %s\n", svg);
  }
  return 0;
}
