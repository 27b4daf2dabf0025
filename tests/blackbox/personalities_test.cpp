// The shipped personalities (every file loads on both engines and names all 43 weights) and
// varn-tool personality, the table and bar chart of a file's weights.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/blackbox/harness.h"

namespace {

// Directory iteration has no defined order, so the paths are sorted to load the files in the same
// order on every run.
std::vector<std::string> shippedFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(VARN_PERSONALITIES))
    if (entry.path().extension() == ".txt") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

class ShippedPersonalities : public bb::EngineTest {};
VARN_BOTH_ENGINES(ShippedPersonalities);

// One engine loads them all in turn: each gives the loader's reply with every weight named
// once, and the engine still searches afterwards.
TEST_P(ShippedPersonalities, EachLoadsWithAll43Weights) {
  const std::vector<std::string> files = shippedFiles();
  // Also keeps an empty folder from passing, as the loop below would then check nothing.
  ASSERT_GE(files.size(), 6u);  // the defaults and at least five styles
  bb::Engine e(program());
  ASSERT_TRUE(e.started()) << e.error();
  for (const std::string& file : files) {
    // Holds every line up to the reply that matches. Exactly two are allowed, the count and then
    // the file name, so any other output before them fails the test.
    std::vector<std::string> seen;
    e.send("setoption name personalityFile value " + file);
    ASSERT_TRUE(e.waitFor("info string personality file = ", nullptr, &seen)) << file;
    ASSERT_EQ(seen.size(), 2u) << file;
    EXPECT_EQ(seen[0], "info string 43 parameters changed out of 43 total") << file;
    e.send("go depth 4");
    // Reading up to the bestmove also clears the search's output, which would otherwise land in
    // `seen` for the next file.
    EXPECT_TRUE(e.waitFor("bestmove ")) << file;
  }
  e.send("quit");
  EXPECT_EQ(e.wait(), 0);
}

// The lines varn-tool prints until it ends, and its exit status.
struct ToolRun {
  std::vector<std::string> lines;
  int status;
};

// Reads to the end of output before asking for the status. A tool that hangs gives Engine::TIMEOUT
// (-1), which matches none of the statuses the tests expect. The start is checked with EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
ToolRun runTool(const std::vector<std::string>& args) {
  bb::Engine tool(bb::programPath("varn-tool"), args);
  EXPECT_TRUE(tool.started()) << tool.error();
  ToolRun run;
  std::string line;
  while (tool.readLine(line)) run.lines.push_back(line);
  run.status = tool.wait();
  return run;
}

// The document is UTF-8 made of characters XML 1.0 allows: tab, line feed, carriage return
// and U+0020 to U+10FFFF in shortest form, without the surrogates, U+FFFE and U+FFFF.
bool xmlCharacters(const std::string& x, std::string& why) {
  for (size_t i = 0; i < x.size();) {
    const unsigned char lead = static_cast<unsigned char>(x[i]);
    const int n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    std::uint32_t c = n == 1 ? lead : lead & (0x7f >> n);
    bool ok = n > 0 && i + n <= x.size();
    for (int k = 1; ok && k < n; k++) {
      const unsigned char next = static_cast<unsigned char>(x[i + k]);
      ok = (next & 0xc0) == 0x80;
      c = c << 6 | (next & 0x3f);
    }
    const std::uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && c >= least[n] && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff) && c != 0xfffe && c != 0xffff &&
         (c >= 0x20 || c == '\t' || c == '\n' || c == '\r');
    if (!ok) return why = "not an XML character in UTF-8 at " + std::to_string(i), false;
    i += n;
  }
  return true;
}

// Enough of XML to catch what a hand-written writer gets wrong: its characters (above),
// every element closed in order, attribute values quoted, no bare '<' or '&' in text or
// values, one root element.
bool wellFormedXml(const std::string& x, std::string& why) {
  if (!xmlCharacters(x, why)) return false;
  std::vector<std::string> open;
  int roots = 0;
  auto entityAt = [&](size_t i) {
    for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
      if (x.compare(i, std::char_traits<char>::length(e), e) == 0) return true;
    return false;
  };
  auto nameEnd = [&](size_t i) {
    while (i < x.size() && (std::isalnum(static_cast<unsigned char>(x[i])) || std::strchr(":-_.", x[i]))) i++;
    return i;
  };
  for (size_t i = 0; i < x.size();) {
    if (x[i] == '&') {
      if (!entityAt(i)) return why = "bare & at " + std::to_string(i), false;
      i++;
    } else if (x[i] != '<') {
      i++;
    } else if (x.compare(i, 2, "<?") == 0) {
      i = x.find("?>", i);
      if (i == std::string::npos) return why = "unclosed <?", false;
      i += 2;
    } else if (x.compare(i, 2, "</") == 0) {
      size_t e = nameEnd(i + 2);
      if (open.empty() || x.substr(i + 2, e - i - 2) != open.back() || x[e] != '>')
        return why = "unexpected end tag at " + std::to_string(i), false;
      open.pop_back();
      i = e + 1;
    } else {
      size_t e = nameEnd(i + 1);
      if (e == i + 1) return why = "bare < at " + std::to_string(i), false;
      const std::string name = x.substr(i + 1, e - i - 1);
      i = e;
      for (;;) {
        while (i < x.size() && std::isspace(static_cast<unsigned char>(x[i]))) i++;
        if (x.compare(i, 2, "/>") == 0 || x.compare(i, 1, ">") == 0) break;
        size_t a = nameEnd(i);
        if (a == i || a + 1 >= x.size() || x[a] != '=' || (x[a + 1] != '"' && x[a + 1] != '\''))
          return why = "bad attribute at " + std::to_string(i), false;
        size_t close = x.find(x[a + 1], a + 2);
        if (close == std::string::npos) return why = "unclosed value at " + std::to_string(i), false;
        for (size_t k = a + 2; k < close; k++)
          if (x[k] == '<' || (x[k] == '&' && !entityAt(k))) return why = "bad value at " + std::to_string(k), false;
        i = close + 1;
      }
      if (i >= x.size()) return why = "unclosed tag " + name, false;
      if (open.empty()) roots++;
      if (x[i] == '/') {
        i += 2;
      } else {
        open.push_back(name);
        i++;
      }
    }
  }
  if (!open.empty()) return why = "unclosed element " + open.back(), false;
  if (roots != 1) return why = std::to_string(roots) + " root elements", false;
  return true;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  // Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
  return n;
}

TEST(PersonalityTool, DefaultFileEqualsTheCompiledInWeights) {
  ToolRun run = runTool({"personality", std::string(VARN_PERSONALITIES) + "/default.txt"});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 46u);  // the loader's reply, a heading, 43 weights, a summary
  EXPECT_NE(run.lines[0].find("info string 43 parameters changed out of 43 total"), std::string::npos);
  // The loader's "changed" counts the weights a file names, while this line counts values that
  // differ. That is why 43 changed and 0 different hold together for the default file.
  EXPECT_EQ(run.lines.back(), "0 of 43 weights differ from the defaults");
}

// A file with one weight changed and one left out, under a name that needs escaping: the
// chart is well-formed, names all 43 weights in order, and marks exactly the two rows.
TEST(PersonalityTool, ChartShowsEveryWeightAndTheChangedOnes) {
  bb::TempDir dir;
  std::string weights = bb::readFile(std::string(VARN_PERSONALITIES) + "/default.txt");
  // Guards the edit below: if the text were absent, replace would be given npos and throw.
  ASSERT_NE(weights.find("\nnmob 58 50\n"), std::string::npos);
  // 12 is the length of the old text with both line ends, 1 + 4 + 1 + 2 + 1 + 2 + 1. The line ends
  // in the pattern make it match a whole line.
  weights.replace(weights.find("\nnmob 58 50\n"), 12, "\nnmob 80 50\n");
  // Removes the 11 characters of the hmb line but puts one line end back, so that its neighbours
  // stay on separate lines.
  weights.replace(weights.find("\nhmb 90 20\n"), 11, "\n");
  const std::string file = dir.file("a<b & c.txt");
  dir.write("a<b & c.txt", weights);

  ToolRun run = runTool({"personality", file, "-svg", dir.file("chart.svg")});
  EXPECT_EQ(run.status, 0);
  ASSERT_FALSE(run.lines.empty());
  // hmb is no longer named, so the loader reports 42; the summary still reports 2, for nmob and
  // for the missing hmb.
  EXPECT_NE(run.lines[0].find("info string 42 parameters changed out of 43 total"), std::string::npos);
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "2 of 43 weights differ from the defaults"),
            run.lines.end());

  const std::string svg = dir.read("chart.svg");
  std::string why;
  EXPECT_TRUE(wellFormedXml(svg, why)) << why;
  EXPECT_NE(svg.find("a&lt;b &amp; c.txt"), std::string::npos);
  // Carries the last match forward, so each name must appear at or after the previous one and a
  // wrong order fails like a missing name.
  size_t at = 0;
  for (const char* name : {"pmob", "nmob", "bmob", "rmob", "ropen", "rhalf", "qmob", "blockedopen", "kppdist",
                           "ntabm", "btabm", "rtabm", "qtabm", "ktabm", "luftp", "ksarea", "ksdefm", "ksattm",
                           "pthreat", "outpost", "minorbehind", "pval", "nval", "bval", "rval", "qval", "bpair",
                           "rpair", "qpair", "pdoubled", "predundant", "islands", "isoh", "isoo", "duofended",
                           "pbkwd", "passed", "ppinc", "ptabm", "nwp", "bwp", "rwp", "hmb"}) {
    // The '>' before and the "</text>" after make the name match as a complete text element, not
    // as part of a longer word.
    at = svg.find(">" + std::string(name) + "</text>", at);
    ASSERT_NE(at, std::string::npos) << name << " missing or out of order";
  }
  // The count rules out extra marked rows, and the two searches after it tell which rows they are.
  EXPECT_EQ(count(svg, "class=\"name changed\""), 2);
  EXPECT_NE(svg.find("class=\"name changed\">nmob<"), std::string::npos);
  EXPECT_NE(svg.find("class=\"name changed\">hmb<"), std::string::npos);
  EXPECT_NE(svg.find("58 \u2192 80 (+22"), std::string::npos);
  // A weight the file leaves out is shown as 0, not as its default: 0 - 90 = -90.
  EXPECT_NE(svg.find("90 \u2192 0 (-90)"), std::string::npos);
}

// A file name is any bytes: a UTF-8 name shows as it is, the bytes of one that is not UTF-8
// (a Latin-1 name, a sequence cut short, a surrogate, an overlong slash, a control
// character) as \xNN, and the chart parses either way.
TEST(PersonalityTool, ChartParsesWhateverBytesTheFileNameHolds) {
  bb::TempDir dir;
  const std::string name = "caf\xc3\xa9 \xe9t\xe9 \xc3(\xed\xa0\x80\xc0\xaf\x01.txt";
  dir.write(name, "pval 1000 1000\n");
  ToolRun run = runTool({"personality", dir.file(name), "-svg", dir.file("chart.svg")});
  EXPECT_EQ(run.status, 0);
  const std::string svg = dir.read("chart.svg");
  std::string why;
  EXPECT_TRUE(wellFormedXml(svg, why)) << why;
  EXPECT_NE(svg.find("caf\xc3\xa9 \\xE9t\\xE9 \\xC3(\\xED\\xA0\\x80\\xC0\\xAF\\x01.txt against the defaults"),
            std::string::npos)
      << svg.substr(0, 400);
}

TEST(PersonalityTool, AgainstASecondFileAndBadCalls) {
  bb::TempDir dir;
  // Names a single weight. Those left out count as 0, as hmb does in the chart test, and all 43
  // defaults are expected to differ from this file.
  dir.write("one.txt", "pval 1000 1000\n");
  const std::string defaults = std::string(VARN_PERSONALITIES) + "/default.txt";
  ToolRun two = runTool({"personality", defaults, dir.file("one.txt")});
  EXPECT_EQ(two.status, 0);
  ASSERT_FALSE(two.lines.empty());
  // With a second file the summary names that file in place of "the defaults".
  EXPECT_EQ(two.lines.back(), "43 of 43 weights differ from " + dir.file("one.txt"));

  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Status 2 is for calls with wrong arguments: no file, -svg without a value, or three files.
  // Status 1 is for proper calls that fail on a file: one that is missing, a directory given as
  // the file, or a chart path whose folder does not exist.
  const Case cases[] = {
      {{"personality"}, 2},
      {{"personality", defaults, "-svg"}, 2},
      {{"personality", defaults, defaults, defaults}, 2},
      {{"personality", dir.file("missing.txt")}, 1},
      {{"personality", dir.path()}, 1},
      {{"personality", defaults, "-svg", dir.file("no/such/dir.svg")}, 1},
  };
  // The last argument labels a failure, so every case needs at least one argument.
  for (const Case& c : cases) EXPECT_EQ(runTool(c.args).status, c.status) << c.args.back();
}

}  // namespace
