// The black-box harness: starts an engine program with pipes and talks UCI to it.
#include "tests/blackbox/harness.h"

#include "driver/driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bb {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as "wait for ever". Fractions are cut
// off, so 0.4 ms left counts as expired.
int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? int(left.count()) : 0;
}

Clock::time_point after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// pump() reads until EAGAIN; on a blocking descriptor its last read would hang instead.
void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A child that has died must not kill the test with SIGPIPE when we write to it.
void ignoreSigpipe() {
  static bool done = false;
  if (!done) {
    signal(SIGPIPE, SIG_IGN);
    done = true;
  }
}

}  // namespace

std::string programPath(const std::string& name) {
  // Any name but the two engines selects the tool. A variable that is set but empty counts as
  // unset.
  const char* var = name == "varn64" ? "VARN64" : name == "varn32" ? "VARN32" : "VARN_TOOL";
  if (const char* p = std::getenv(var); p && *p) return p;
  if (name == "varn64") return VARN64_PATH;
  if (name == "varn32") return VARN32_PATH;
  return VARN_TOOL_PATH;
}

Engine::Engine(const std::string& program, const std::vector<std::string>& args,
               const std::string& workDir) {
  ignoreSigpipe();
  if (access(program.c_str(), X_OK) != 0) {
    error_ = "cannot execute " + program + ": " + std::strerror(errno);
    return;
  }
  // Close-on-exec keeps these ends out of children started by other Engine objects; an inherited
  // write end of inPipe would keep this child from seeing end of input after closeStdin().
  int inPipe[2], outPipe[2], errPipe[2], execPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC) ||
      pipe2(execPipe, O_CLOEXEC)) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  // argv points into these strings, so argStore must be complete before the pointers are taken:
  // growing it could move them.
  std::vector<std::string> argStore;
  argStore.push_back(program);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    return;
  }
  if (pid == 0) {
    // Child: the three pipes become descriptors 0, 1 and 2 (dup2 clears close-on-exec).
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    int err = 0;
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) {
      err = errno;
    } else {
      execv(program.c_str(), argv.data());
      err = errno;
    }
    // Reached only when chdir or execv failed; the parent turns this errno into error_.
    ssize_t ignored = write(execPipe[1], &err, sizeof err);
    (void)ignored;
    // _exit skips the exit handlers and stdio buffers copied from the test process, which would
    // otherwise run or be flushed twice.
    _exit(127);
  }
  // The parent must drop its copies of the child's ends: while it held a write end, reads from
  // that pipe would never see the end, and the read of execPipe below would block for ever.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  close(execPipe[1]);
  pid_ = pid;
  in_ = inPipe[1];
  out_ = outPipe[0];
  err_ = errPipe[0];
  setNonBlocking(out_);
  setNonBlocking(err_);

  // The exec pipe closes without data when execv succeeded.
  int childErr = 0;
  ssize_t n;
  do n = read(execPipe[0], &childErr, sizeof childErr);
  while (n < 0 && errno == EINTR);
  close(execPipe[0]);
  if (n == ssize_t(sizeof childErr)) {
    error_ = "cannot start " + program + " in '" + workDir + "': " + std::strerror(childErr);
    // Reap the failed child while pid_ is still set, as wait() returns at once without one; the -1
    // then makes started() false.
    wait(EXIT_TIMEOUT_MS);
    pid_ = -1;
  }
}

// The output pipes are closed last because kill() waits through pump(), which still reads them.
Engine::~Engine() {
  closeStdin();
  if (pid_ > 0 && !reaped_) kill();
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

bool Engine::sendRaw(const std::string& bytes) {
  if (in_ < 0) return false;
  std::size_t done = 0;
  // write() may take only part of the bytes, so continue from where it stopped.
  while (done < bytes.size()) {
    ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

bool Engine::send(const std::string& line) { return sendRaw(line + "\n"); }

void Engine::closeStdin() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

bool Engine::pump(int timeoutMs, bool wantStdout) {
  pollfd fds[2];
  int count = 0;
  // An ended stream is left out, since poll() would report its hang-up at once every time and the
  // callers would spin.
  if (!outEnded_ && out_ >= 0) fds[count++] = {out_, POLLIN, 0};
  if (!errEnded_ && err_ >= 0) fds[count++] = {err_, POLLIN, 0};
  if (count == 0) return false;
  int r = poll(fds, nfds_t(count), timeoutMs);
  if (r <= 0) return false;
  bool gotStdout = false;
  char buf[65536];
  for (int i = 0; i < count; i++) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    bool isOut = fds[i].fd == out_;
    for (;;) {
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (isOut ? outBuf_ : errBuf_).append(buf, std::size_t(n));
        gotStdout |= isOut;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes means end of stream and is tested first, as errno is meaningful only after a
      // failed read. EAGAIN just means the pipe is empty for now.
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) (isOut ? outEnded_ : errEnded_) = true;
      break;
    }
  }
  return wantStdout ? gotStdout : true;
}

bool Engine::readLine(std::string& line, int timeoutMs) {
  auto deadline = after(timeoutMs);
  for (;;) {
    // The buffer is searched before the clock is checked, so a line already received is returned
    // even with a timeout of 0. With "a\nb" buffered, this call gives "a" and keeps "b" until its
    // line end or the end of output arrives.
    std::size_t nl = outBuf_.find('\n');
    if (nl != std::string::npos) {
      line = outBuf_.substr(0, nl);
      outBuf_.erase(0, nl + 1);
      return true;
    }
    if (outEnded_) {
      if (outBuf_.empty()) return false;
      line.swap(outBuf_);  // a last line without a line end
      outBuf_.clear();
      return true;
    }
    int left = msLeft(deadline);
    if (left == 0) return false;
    pump(left, true);
  }
}

bool Engine::waitFor(const std::string& prefix, std::string* found,
                     std::vector<std::string>* seen, int timeoutMs) {
  // One deadline covers all the lines, so a chatty child cannot stretch the wait.
  auto deadline = after(timeoutMs);
  std::string line;
  while (readLine(line, msLeft(deadline))) {
    if (seen) seen->push_back(line);
    if (line.compare(0, prefix.size(), prefix) == 0) {
      if (found) *found = line;
      return true;
    }
  }
  return false;
}

std::vector<std::string> Engine::drainLines(int quietMs) {
  std::vector<std::string> lines;
  std::string line;
  while (readLine(line, quietMs)) lines.push_back(line);
  return lines;
}

std::string Engine::readStderr(int timeoutMs) {
  auto deadline = after(timeoutMs);
  while (!errEnded_ && err_ >= 0) {
    int left = msLeft(deadline);
    if (left == 0) break;
    pump(left, false);
  }
  // The buffer is not cleared, so a later call returns the earlier text again. Standard output
  // read meanwhile stays in outBuf_ for readLine().
  return errBuf_;
}

int Engine::wait(int timeoutMs) {
  if (pid_ <= 0) return TIMEOUT;
  auto deadline = after(timeoutMs);
  while (!reaped_) {
    int status;
    // Polled before the deadline check, so wait(0) is a single non-blocking test, as running()
    // needs. Once reaped, the stored status answers later calls: exit(3) gives 3, SIGKILL gives
    // 256 + 9 = 265.
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status)
                                  : SIGNALLED + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      break;
    }
    int left = msLeft(deadline);
    if (left == 0) return TIMEOUT;
    // Keep draining the pipes so that a child writing much output cannot block on them.
    if (!pump(left < 10 ? left : 10, false)) usleep(1000);
  }
  return status_;
}

bool Engine::running() {
  if (pid_ <= 0 || reaped_) return false;
  return wait(0) == TIMEOUT;
}

void Engine::kill() {
  if (pid_ <= 0 || reaped_) return;
  ::kill(pid_, SIGKILL);
  wait(EXIT_TIMEOUT_MS);
}

double Engine::cpuSeconds() const {
  if (pid_ <= 0) return 0;
  std::string stat = readFile("/proc/" + std::to_string(pid_) + "/stat");
  // The command name stands in parentheses and may itself hold spaces or ')', so the last ')' ends
  // it. Once the child is reaped its entry is gone, the text is empty and the result is 0.
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  // After the command name: state is field 3; utime and stime are fields 14 and 15.
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && (in >> field); i++) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  // Clock ticks to seconds: at 100 ticks a second, 150 + 50 ticks give 2.0.
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

TempDir::TempDir() {
  // mkdtemp() overwrites the X's in place, so this must be a writable array. On failure path_
  // stays empty and the destructor removes nothing.
  char tmpl[] = "/tmp/varn-bb-XXXXXX";
  if (char* p = mkdtemp(tmpl)) path_ = p;
}

TempDir::~TempDir() {
  if (!path_.empty()) {
    // With an error_code, remove_all reports file system errors without throwing, which in a
    // destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
}

std::string TempDir::read(const std::string& name) const { return readFile(file(name)); }

void TempDir::write(const std::string& name, const std::string& contents) const {
  std::ofstream out(file(name), std::ios::binary);
  out << contents;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream s;
  // Copying to the end of the stream needs no file size, so it also works for /proc files, which
  // report a size of 0.
  s << in.rdbuf();
  return s.str();
}

ToolOutcome runToolIn(const TempDir& dir, const std::vector<std::string>& args, int timeoutMs) {
  Engine tool(programPath("varn-tool"), args, dir.path());
  EXPECT_TRUE(tool.started()) << tool.error();
  tool.closeStdin();
  // Stops at the end of output or after a quiet spell; whatever comes later is still drained by
  // wait(). If that times out, the status is TIMEOUT and the Engine destructor kills the tool.
  tool.drainLines();
  ToolOutcome r{tool.wait(timeoutMs), ""};
  r.err = tool.readStderr();
  return r;
}

double now() {
  timeval t;
  gettimeofday(&t, nullptr);
  return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

bool playsLegalMove(const std::string& fen, const std::string& best) {
  // The static initializer runs initTables() once, on the first call, before the position is read.
  static const bool tables = (initTables(), true);
  (void)tables;
  std::istringstream words(best);
  std::string word, move;
  words >> word >> move;
  Position pos, next;
  readFen(pos, fen.c_str());
  // Words after the move are ignored: "bestmove e2e4 ponder e7e5" tests e2e4 alone. A missing move
  // leaves an empty string for textToMove.
  return word == "bestmove" && textToMove(pos, next, move.c_str()) && positionPlayable(next);
}

}  // namespace bb
