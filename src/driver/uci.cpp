// The UCI interpreter: the poll that reads one line of standard input and carries it out.
//
// The poll is called by the idle loop and, during a search, by the search's periodic check.
// Input is read with read() into our own buffer and split at line ends, so a line that
// arrives in pieces runs only once it is complete. During a search only the commands that
// concern the running search act at once ("stop", "ponderhit", "isready", "uci", "quit");
// the others are kept in order and carried out by the idle loop after the search.
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "eval/eval.h"
#include "search/search.h"

int gameInitialised = 0;

namespace {

constexpr std::size_t MAX_LINE = 29999;     // characters of one line, its line end excluded
constexpr std::size_t MAX_DEFERRED = 1000;  // commands kept while a search runs

constexpr std::uint32_t CMD_UCI = commandHash("uci");
constexpr std::uint32_t CMD_ISREADY = commandHash("isready");
constexpr std::uint32_t CMD_POSITION = commandHash("position");
constexpr std::uint32_t CMD_GO = commandHash("go");
constexpr std::uint32_t CMD_STOP = commandHash("stop");
constexpr std::uint32_t CMD_PONDERHIT = commandHash("ponderhit");
constexpr std::uint32_t CMD_SETOPTION = commandHash("setoption");
constexpr std::uint32_t CMD_UCINEWGAME = commandHash("ucinewgame");
constexpr std::uint32_t CMD_QUIT = commandHash("quit");
static_assert(CMD_UCI == 0x0b88b1c6 && CMD_ISREADY == 0xaaebbe96 && CMD_POSITION == 0x4cef7aba &&
              CMD_GO == 0x005977fb && CMD_STOP == 0x7c9e1b4b && CMD_PONDERHIT == 0x5d4738f2 &&
              CMD_SETOPTION == 0x687891ea && CMD_UCINEWGAME == 0x0964e38a &&
              CMD_QUIT == 0x7c9d0608);

// Input not yet handed out as lines.
std::string pending;
bool inputEnded = false;
bool discarding = false;  // inside an over-long line: drop everything up to its line end
// When the last read returned data (monotonicNow). A read happens only when no complete
// line is waiting, so this is when the next line handed out arrived (to within one poll):
// the moment the interface's clock for a "go" started.
double lastReadTime = 0;

// A command put off until the search has ended.
struct Deferred {
  std::string line;
  double arrived;  // when the line was read
};
std::deque<Deferred> deferred;
bool searching = false;
bool gameSetUp = false;  // record 0 holds a position read by "position" or "isready"
// Of the running search: whether it answers only on "stop" (or "ponderhit"), and the time
// after "go" (counted from "ponderhit" once pondering ends) by which it must answer.
bool searchWaitsForStop = false;
double answerWithin = NO_ANSWER_LIMIT;
double timeLeft = NO_ANSWER_LIMIT;  // of the running search: see SearchLimits

// The first iteration may run on until this share of the clock (or the move time) is gone:
// past the reserve on a clock of less than a tenth of a second, where the whole of it is a few
// milliseconds, and within the clock on every one.
constexpr double LAST_MOMENT_SHARE = 0.9;

// The running search's deadlines, counted from `start` ("go", or "ponderhit").
void setDeadlines(double start) {
  answerDeadline = answerWithin < NO_ANSWER_LIMIT ? start + answerWithin : NO_ANSWER_LIMIT;
  clockGoneAt = timeLeft < NO_ANSWER_LIMIT ? start + timeLeft : NO_ANSWER_LIMIT;
  lastMomentAt = timeLeft < NO_ANSWER_LIMIT ? start + LAST_MOMENT_SHARE * timeLeft : NO_ANSWER_LIMIT;
}

using Tokens = std::vector<std::string_view>;

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void tokenise(std::string_view line, Tokens& tokens) {
  tokens.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSeparator(line[i])) i++;
    std::size_t start = i;
    while (i < line.size() && !isSeparator(line[i])) i++;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
}

// Takes the next complete line (with its line end) out of the input, and when it arrived.
// At the end of input a last line without a line end counts as complete.
bool takeLine(std::string& line, double& arrived) {
  arrived = lastReadTime;
  for (;;) {
    std::size_t end = pending.find('\n');
    if (discarding) {
      if (end == std::string::npos) {
        pending.clear();
      } else {
        pending.erase(0, end + 1);
        discarding = false;
        continue;
      }
    } else if (end != std::string::npos) {
      line.assign(pending, 0, end + 1);
      pending.erase(0, end + 1);
      if (end <= MAX_LINE) return true;  // arrived with the last read (see lastReadTime)
      uciOut("info string input line longer than %zu characters ignored\n", MAX_LINE);
      continue;
    } else if (pending.size() > MAX_LINE) {
      uciOut("info string input line longer than %zu characters ignored\n", MAX_LINE);
      pending.clear();
      discarding = true;
    }
    if (inputEnded) {
      if (pending.empty() || discarding) return false;
      line.swap(pending);
      pending.clear();
      return true;
    }
    char chunk[4096];
    ssize_t n = read(0, chunk, sizeof chunk);
    if (n > 0) {
      pending.append(chunk, std::size_t(n));
      arrived = lastReadTime = monotonicNow();
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      return false;
    } else {
      inputEnded = true;  // end of file, or an input that cannot be read any more
    }
  }
}

std::string str(std::string_view v) { return std::string(v); }

void setUpStartPosition() {
  gameIndex = 0;
  readFen(gameHistory[0], START_FEN);
  gameSetUp = true;
}

void cmdUci() {
  uciOut("id name %s %s\n", ENGINE_NAME, VARN_VERSION);
  uciOut("id author Velmora\n");
  listOptions();
  uciOut("uciok\n");
}

void cmdIsready() {
  // The first "isready" sets up the start position only where no position came before it:
  // a client may well send its position first. (During a search a position is always set
  // up: "go" sets up the start position when none came.)
  if (!gameInitialised) {
    gameInitialised = 1;
    if (!gameSetUp) setUpStartPosition();
  }
  uciOut("readyok\n");
}

void cmdPosition(const Tokens& tok) {
  std::string fen;
  std::size_t next;  // where the search for "moves" starts
  if (tok.size() > 1 && tok[1] == "fen") {
    // The four fields (board, side, castling, en passant); the move counters are not read.
    // Fewer fields are joined as they are, and "moves" ends them early.
    next = 2;
    for (; next < tok.size() && next < 6 && tok[next] != "moves"; next++) {
      if (next > 2) fen += ' ';
      fen += tok[next];
    }
  } else if (tok.size() > 1 && tok[1] == "startpos") {
    fen = START_FEN;
    next = 2;
  } else {
    std::fprintf(stderr, "Error here!\n");
    std::exit(1);
  }
  gameIndex = 0;
  readFen(gameHistory[0], fen.c_str());
  gameSetUp = true;

  while (next < tok.size() && tok[next] != "moves") next++;
  // A set-up the engine cannot play from is kept (so the "fen" echo shows what was read),
  // but its moves are not made and "go" will not search it.
  if (const char* problem = positionProblem(gameHistory[0])) {
    uciOut("info string position refused: %s%s\n", problem,
           next < tok.size() ? ", moves ignored" : "");
    next = tok.size();
  }
  for (next++; next < tok.size(); next++) {
    if (gameIndex + 1 >= GAME_HISTORY_SIZE) {
      uciOut("info string more than %d moves, the moves from %s on are ignored\n",
             GAME_HISTORY_SIZE - 1, str(tok[next]).c_str());
      break;
    }
    std::string text = str(tok[next]);
    if (!textToMove(gameHistory[gameIndex], gameHistory[gameIndex + 1], text.c_str())) {
      uciOut("info string move %s not found, the moves from it on are ignored\n", text.c_str());
      break;
    }
    // The generator's moves are pseudo-legal: one that leaves the mover's king attacked
    // would let the search capture a king.
    if (!positionPlayable(gameHistory[gameIndex + 1])) {
      uciOut("info string move %s is illegal here, the moves from it on are ignored\n",
             text.c_str());
      break;
    }
    gameIndex++;
  }
  char out[128];
  writeFen(gameHistory[gameIndex], out);
  uciOut("info string fen = %s\n", out);
}

// A clock value in milliseconds as seconds; a negative value counts as 0.
double milliseconds(std::string_view token) {
  std::int64_t ms = parseInt64(str(token).c_str());
  return ms < 0 ? 0.0 : double(ms) * 0.001;
}

// The words of a "go" line; "searchmoves" takes the tokens after it up to the next of them.
bool isGoWord(std::string_view w) {
  return w == "infinite" || w == "ponder" || w == "wtime" || w == "btime" || w == "winc" ||
         w == "binc" || w == "movestogo" || w == "movetime" || w == "depth" || w == "nodes" ||
         w == "mate" || w == "searchmoves";
}

// A token that reads as a decimal number (an optional sign, then a digit).
bool isNumber(std::string_view t) {
  std::size_t i = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  return i < t.size() && t[i] >= '0' && t[i] <= '9';
}

// "go searchmoves": the named moves that the root search plays here, each once; the others
// are skipped with a line on standard error. With none left (or none named) the search
// plays every move: a mistyped list should not leave the interface without an answer.
void restrictToNamedMoves(const Position& root, const std::vector<std::string>& named) {
  if (named.empty()) {
    std::fprintf(stderr, "searchmoves: no move named, every move searched\n");
    return;
  }
  Move all[256], kept[256];
  const int n = legalRootMoves(root, all);
  int k = 0;
  for (const std::string& text : named) {
    int found = -1;
    for (int i = 0; i < n && found < 0; i++) {
      char t[8];
      moveToText(all[i], t);
      if (text == t) found = i;
    }
    if (found < 0) {
      std::fprintf(stderr, "searchmoves: %s is not a move the search plays here, skipped\n",
                   text.c_str());
      continue;
    }
    bool again = false;
    for (int j = 0; j < k; j++) again = again || kept[j] == all[found];
    if (!again) kept[k++] = all[found];
  }
  if (k == 0) {
    std::fprintf(stderr, "searchmoves: no move named can be searched here, every move searched\n");
    return;
  }
  restrictRootMoves(kept, k);
}

// "go" arrived at `arrived` (monotonicNow): the interface's clock for us runs from then.
void cmdGo(const Tokens& tok, double arrived) {
  ponderMode = 0;
  nodeLimit = 0;
  mateLimit = 0;
  restrictRootMoves(nullptr, 0);
  GoValues go;
  bool searchmoves = false;
  std::vector<std::string> named;  // the moves after "searchmoves"
  for (std::size_t i = 1; i < tok.size(); i++) {
    std::string_view word = tok[i];
    if (word == "infinite") {
      go.infinite = true;
      continue;
    }
    if (word == "ponder") {
      ponderMode = 1;
      continue;
    }
    if (word == "searchmoves") {
      searchmoves = true;
      while (i + 1 < tok.size() && !isGoWord(tok[i + 1])) named.push_back(str(tok[++i]));
      continue;
    }
    if (word == "nodes" || word == "mate") {
      // The value only when it is a number: "go nodes depth 5" keeps its depth.
      const bool number = i + 1 < tok.size() && isNumber(tok[i + 1]);
      const std::int64_t v = number ? parseInt64(str(tok[++i]).c_str()) : 0;
      if (v <= 0) {
        std::fprintf(stderr, "go: %s needs a number above 0, ignored\n", str(word).c_str());
      } else if (word == "nodes") {
        go.nodes = std::uint64_t(v);
      } else {
        go.mate = v > 1000 ? 1000 : int(v);
      }
      continue;
    }
    bool takesValue = word == "wtime" || word == "btime" || word == "winc" || word == "binc" ||
                      word == "movestogo" || word == "movetime" || word == "depth";
    if (!takesValue || i + 1 >= tok.size()) continue;  // unknown word, or no value left
    std::string_view value = tok[++i];
    if (word == "wtime") go.wtime = milliseconds(value), go.wtimeGiven = true;
    else if (word == "btime") go.btime = milliseconds(value), go.btimeGiven = true;
    else if (word == "winc") go.winc = milliseconds(value);
    else if (word == "binc") go.binc = milliseconds(value);
    else if (word == "movestogo") go.movestogo = parseInt(str(value).c_str());
    else if (word == "movetime") go.movetime = double(parseInt64(str(value).c_str())) * 0.001;
    else go.depth = parseInt(str(value).c_str());
  }

  if (!gameSetUp) setUpStartPosition();
  Position& root = gameHistory[gameIndex];
  if (const char* problem = positionProblem(root)) {
    // Nothing to search, but an infinite or ponder "go" still answers only when released.
    uciOut("info string position refused: %s, no search\n", problem);
    searchWaitsForStop = go.infinite;
    answerWithin = timeLeft = NO_ANSWER_LIMIT;
    setDeadlines(arrived);
    abortSearch = 0;
    searching = true;
    holdAnswer(go.infinite);
    searching = false;
    uciOut("bestmove 0000\n");
    return;
  }
  SearchLimits limits = computeLimits(go, sideToMove(root));
  nodeLimit = go.nodes;
  // A level below full strength: its node budget (or the "go nodes" count when smaller), and
  // its lines to choose among, at least as many as "MultiPV" asks for.
  const StrengthLevel level = currentStrengthLevel();
  const int linesAsked = multiPV;
  if (level.active) {
    if (nodeLimit == 0 || level.nodes < nodeLimit) nodeLimit = level.nodes;
    if (multiPV < level.lines) multiPV = level.lines;
  }
  choiceMargin = level.margin;
  levelBudget = level.active;
  mateLimit = go.mate;
  if (searchmoves) restrictToNamedMoves(root, named);
  answerWithin = limits.answerWithin;
  timeLeft = limits.timeLeft;
  setDeadlines(arrived);
  searchWaitsForStop = limits.maxDepth == 100;  // the depth limit of "go infinite"
  searching = true;
  iterate(root, limits.maxDepth, limits.budget);
  searching = false;
  multiPV = linesAsked;
}

void lowerCase(std::string& s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
}

void cmdSetoption(const Tokens& tok, const std::string& raw) {
  // "name" and "value" switch the collecting; each word is added with a blank before it.
  std::string name, value;
  std::string* into = nullptr;
  for (std::size_t i = 1; i < tok.size(); i++) {
    if (tok[i] == "name") {
      into = &name;
    } else if (tok[i] == "value") {
      into = &value;
    } else if (into) {
      *into += ' ';
      *into += tok[i];
    }
  }
  lowerCase(name);
  lowerCase(value);
  const char* nameText = name.empty() ? "" : name.c_str() + 1;
  const char* valueText = value.empty() ? "" : value.c_str() + 1;

  if (!setOption(nameText, valueText, raw)) {
    uciOut("info string %s not recognized\n", nameText);
    logMessage("option %s (value %s) not understood.\n", nameText, valueText);
  }
}

// Carries out one line that arrived at `arrived`. `fresh` is false for a line that was put
// off during a search: its log lines were written when it arrived.
void execute(const std::string& line, bool fresh, double arrived) {
  // A NUL byte ends the line, as it ends the text of a C-string line read: "isready\0junk"
  // is "isready".
  const std::size_t nul = line.find('\0');
  std::string cut;
  if (nul != std::string::npos) cut.assign(line, 0, nul);
  const std::string& raw = nul == std::string::npos ? line : cut;
  static Tokens tok;  // keeps its capacity from line to line
  Tokens local;
  // A line run from inside a search (isready, stop...) must not disturb the tokens of a
  // line whose command is still running further up the stack ("go").
  Tokens& t = searching ? local : tok;
  if (fresh) logMessage("uci -> %s\n", raw.c_str());
  tokenise(raw, t);
  if (t.empty()) return;
  std::string first = str(t[0]);
  if (fresh) logMessage("cmd = %s\n", first.c_str());

  std::uint32_t hash = commandHash(t[0]);
  switch (hash) {
    case CMD_UCI: cmdUci(); return;
    case CMD_ISREADY: cmdIsready(); return;
    case CMD_STOP: abortSearch = 1; return;
    case CMD_PONDERHIT:
      // Our clock starts now on the interface's side.
      if (searching && ponderMode) {
        setDeadlines(arrived);
        if (answerOnPonderhit) abortSearch = 1;  // a mate found while pondering: answer now
      }
      ponderMode = 0;
      return;
    case CMD_QUIT:
      endSearchThreads();
      std::exit(0);
    case CMD_UCINEWGAME: seedNewGame(); return;
    case CMD_POSITION:
    case CMD_GO:
    case CMD_SETOPTION:
      if (searching) {
        if (deferred.size() < MAX_DEFERRED)
          deferred.push_back({raw, arrived});
        else
          uciOut("info string too many commands during the search, %s ignored\n", first.c_str());
        return;
      }
      if (hash == CMD_POSITION) cmdPosition(t);
      else if (hash == CMD_GO) cmdGo(t, arrived);
      else cmdSetoption(t, raw);
      return;
    default:
      std::fprintf(stderr, "%s%-10s =  0x%09x,\n", "UCI_", first.c_str(), hash);
      return;
  }
}

}  // namespace

void uciRunLine(const std::string& line) { execute(line, true, monotonicNow()); }

void uciPoll() {
  // Commands put off during the last search come first, in the order they arrived.
  if (!searching && !deferred.empty()) {
    Deferred d = std::move(deferred.front());
    deferred.pop_front();
    execute(d.line, false, d.arrived);
    return;
  }
  // A local line: a poll from inside a "go" must not overwrite the text of that "go".
  std::string line;
  double arrived;
  if (takeLine(line, arrived)) {
    execute(line, true, arrived);
  } else if (inputEnded && searching && (searchWaitsForStop || ponderMode)) {
    // Nobody is left to send "stop" or "ponderhit": end the search as "stop" would, so
    // that it answers and the process can end.
    abortSearch = 1;
  }
}

void uciAwaitInput(int timeoutMs) {
  // Put-off commands wait for the end of a search, so during one they are not work to do.
  if ((!searching && !deferred.empty()) || inputEnded || pending.find('\n') != std::string::npos)
    return;
  pollfd p = {0, POLLIN, 0};
  poll(&p, 1, timeoutMs);
}

bool uciInputDone() { return inputEnded && pending.empty() && deferred.empty(); }
