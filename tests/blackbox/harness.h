// The black-box harness: starts an engine program with pipes and talks UCI to it.
//
// A test starts a real program (varn64, varn32 or varn-tool) as a child process with its
// standard input, output and error on three separate pipes, sends it lines, reads its
// output lines with timeouts, and waits for it to end. The child is killed when its Engine
// object goes out of scope, so a failing test never leaves a process behind.
//
// The program paths come from the environment variables VARN64, VARN32 and VARN_TOOL when
// they are set (to test, for example, a sanitizer build or a helper's own build folder),
// else from the paths compiled into the test program (VARN64_PATH, VARN32_PATH,
// VARN_TOOL_PATH).
//
// Typical use, once for each engine:
//
//   class UciTest : public bb::EngineTest {};
//   VARN_BOTH_ENGINES(UciTest);
//
//   TEST_P(UciTest, ReadyOk) {
//     bb::Engine e(program());
//     ASSERT_TRUE(e.started()) << e.error();
//     e.send("isready");
//     EXPECT_TRUE(e.waitFor("readyok"));
//     e.send("quit");
//     EXPECT_EQ(e.wait(), 0);
//   }
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bb {

// The path of "varn64", "varn32" or "varn-tool" (environment first, then the built-in path).
std::string programPath(const std::string& name);

// Default timeouts in milliseconds, generous enough for sanitizer builds.
constexpr int READ_TIMEOUT_MS = 10000;
constexpr int EXIT_TIMEOUT_MS = 10000;

class Engine {
 public:
  // wait() results besides the exit status 0..255.
  static constexpr int TIMEOUT = -1;       // still running when the timeout passed
  static constexpr int SIGNALLED = 256;    // killed by signal s: SIGNALLED + s

  // Starts `program` with the arguments (argv[0] is the program path) in `workDir` (empty:
  // the test's own working directory). The environment is the test's own, unchanged.
  explicit Engine(const std::string& program, const std::vector<std::string>& args = {},
                  const std::string& workDir = "");
  ~Engine();  // closes the pipes and kills the child if it still runs
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& error() const { return error_; }  // why start-up of the child failed
  pid_t pid() const { return pid_; }

  // Writes `line` followed by "\n" (send) or exactly the given bytes (sendRaw). Returns false
  // if the child no longer reads its input.
  bool send(const std::string& line);
  bool sendRaw(const std::string& bytes);
  void closeStdin();

  // Reads one line of standard output (without its "\n"). False on timeout or end of output.
  bool readLine(std::string& line, int timeoutMs = READ_TIMEOUT_MS);
  // Reads lines until one starts with `prefix`; that line goes to *found. Every line read,
  // the matching one included, is appended to *seen. False on timeout or end of output.
  bool waitFor(const std::string& prefix, std::string* found = nullptr,
               std::vector<std::string>* seen = nullptr, int timeoutMs = READ_TIMEOUT_MS);
  // All standard output lines that arrive within `quietMs` of each other (for checking that
  // nothing, or exactly some lines, were printed).
  std::vector<std::string> drainLines(int quietMs = 300);

  // Standard error: everything read so far, after waiting up to `timeoutMs` for its end
  // (the end comes when the child exits; while it runs, this returns after the timeout).
  std::string readStderr(int timeoutMs = EXIT_TIMEOUT_MS);

  // Waits for the child to end; see TIMEOUT and SIGNALLED for the other results.
  int wait(int timeoutMs = EXIT_TIMEOUT_MS);
  bool running();
  void kill();

  // Processor time (user + system) the child has used so far, in seconds (from /proc).
  double cpuSeconds() const;

 private:
  // Waits up to timeoutMs for data on stdout (and always drains stderr meanwhile).
  // Returns false on timeout or when stdout has ended.
  bool pump(int timeoutMs, bool wantStdout);

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  bool outEnded_ = false, errEnded_ = false;
  bool reaped_ = false;
  int status_ = 0;
  std::string outBuf_, errBuf_, error_;
};

// A fresh, empty temporary directory, removed with its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Whole contents of a file in the directory ("" if missing).
  std::string read(const std::string& name) const;
  void write(const std::string& name, const std::string& contents) const;

 private:
  std::string path_;
};

// Reads a whole file ("" if it cannot be opened).
std::string readFile(const std::string& path);

// varn-tool with `args`, run in `dir` with no input to its end (or killed after timeoutMs):
// its exit status (as Engine::wait gives it) and standard error; standard output is read
// and dropped.
struct ToolOutcome {
  int status;
  std::string err;
};
ToolOutcome runToolIn(const TempDir& dir, const std::vector<std::string>& args, int timeoutMs = 60000);

// Seconds on the wall clock, for timing the engines' answers.
double now();

// True when `best` (a "bestmove MOVE ..." line) plays a legal move of the position `fen`,
// judged by the engine library's own rules.
bool playsLegalMove(const std::string& fen, const std::string& best);

// Fixture that runs each TEST_P once on "varn64" and once on "varn32".
class EngineTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::string program() const { return programPath(GetParam()); }
  bool is64() const { return std::string(GetParam()) == "varn64"; }
};

}  // namespace bb

#define VARN_BOTH_ENGINES(Suite)                                                   \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values("varn64", "varn32"),  \
                           [](const ::testing::TestParamInfo<const char*>& info) { \
                             return std::string(info.param);                       \
                           })
