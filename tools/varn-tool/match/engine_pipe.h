// An engine program started as a child process and spoken to over two pipes, for the bench
// and match commands. Header-only: it is a few small functions on POSIX calls.
//
// The pipes are opened close-on-exec: the match runner starts engines from several threads,
// and an engine that inherited another engine's pipe ends would keep that pipe open after
// its own engine died, so the crash would never be seen as the end of its output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

class EnginePipe {
 public:
  EnginePipe() = default;
  EnginePipe(const EnginePipe&) = delete;
  EnginePipe& operator=(const EnginePipe&) = delete;
  ~EnginePipe() { stop(); }

  // Starts the program with no arguments. Its standard error is inherited, or appended to
  // the file errorPath when one is given ("/dev/null" to discard it). With ownGroup the
  // program runs in a process group of its own, out of reach of the terminal's Ctrl-C: the
  // caller that traps the signal ends its engines itself.
  bool start(const std::string& program, const char* errorPath = nullptr, bool ownGroup = false) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
      close(toChild[0]);
      close(toChild[1]);
      return false;
    }
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (ownGroup) setpgid(0, 0);
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[0]);
      close(toChild[1]);
      close(fromChild[0]);
      close(fromChild[1]);
      if (errorPath) {
        const int err = open(errorPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (err >= 0) {
          dup2(err, 2);
          close(err);
        }
      }
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(errno));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    signal(SIGPIPE, SIG_IGN);
    return true;
  }

  // Sends one line (a line end is added).
  bool send(const std::string& line) {
    std::string text = line + "\n";
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      ssize_t n = write(in_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      left -= size_t(n);
    }
    return true;
  }

  // Reads one line (without its line end). False on end of output or after timeoutSeconds.
  bool readLine(std::string& line, double timeoutSeconds) {
    const double deadline = now() + timeoutSeconds;
    for (;;) {
      size_t eol = buffer_.find('\n');
      if (eol != std::string::npos) {
        line = buffer_.substr(0, eol);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        buffer_.erase(0, eol + 1);
        return true;
      }
      double left = deadline - now();
      if (left <= 0 || out_ < 0) return false;
      pollfd p{out_, POLLIN, 0};
      int r = poll(&p, 1, int(left * 1000) + 1);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      if (!(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR))) {
        ended_ = true;
        return false;
      }
      char chunk[4096];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ended_ = true;
        return false;
      }
      buffer_.append(chunk, size_t(n));
    }
  }

  // Reads lines until one starts with prefix; that line is left in line.
  bool waitFor(const std::string& prefix, std::string& line, double timeoutSeconds) {
    const double deadline = now() + timeoutSeconds;
    while (readLine(line, deadline - now()))
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }

  // Sends "quit" and reaps the child, killing it when it does not end within a second.
  void stop() {
    if (pid_ <= 0) return;
    send("quit");
    close(in_);
    const double deadline = now() + 1.0;
    ended_ = false;
    buffer_.clear();
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(1000);
    }
    close(out_);
    pid_ = -1;
    in_ = out_ = -1;
  }

  // Whether the program's output has ended (it exited or crashed).
  bool ended() const { return ended_; }

  static double now() {
    // The monotonic clock: a clock set by the system during a match must not make a move
    // look longer or shorter than it was.
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  bool ended_ = false;
};

// A path beside the running varn-tool program (where the engine programs are built).
inline std::string besideTool(const char* name) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  self[n] = 0;
  std::string dir(self);
  size_t slash = dir.rfind('/');
  return (slash == std::string::npos ? std::string(".") : dir.substr(0, slash)) + "/" + name;
}
