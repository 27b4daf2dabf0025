#!/usr/bin/env python3
"""Reply times of the first move and of very short move times, seen from the interface.

  scripts/reply-times.py [PROGRAM...]      (default: build/varn64 build/varn32)

For each program, two tables:
- the first "go movetime 60" of a fresh process after "setoption name Hash value H" (H = 32,
  1024, 4096) and "isready": the time from writing "go" to reading "bestmove", the move and
  the depth of the last "info" line (none: the move was not searched);
- "go movetime N" (N = 1, 2, 5, 10) in a mate in one and in the start position, each in a
  fresh process: the time, the move (a1a8 mates) and the last depth.
Each row is the median of RUNS runs (environment, default 5) with its range. The figures mean
little on a busy machine: the load average is printed beside them.
"""
import os
import select
import statistics
import subprocess
import sys
import time

MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"
RUNS = int(os.environ.get("RUNS", "5"))


class Engine:
    def __init__(self, program):
        self.p = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, bufsize=0)
        self.buffer = b""

    def send(self, line):
        self.p.stdin.write((line + "\n").encode())
        self.p.stdin.flush()

    def read_until(self, prefix, timeout=30.0):
        """Lines up to and including the first that starts with prefix, and when it came."""
        lines, end = [], time.monotonic() + timeout
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                text = line.decode(errors="replace").rstrip("\r")
                lines.append(text)
                if text.startswith(prefix):
                    return lines, time.monotonic()
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.p.stdout], [], [], left)[0]:
                raise TimeoutError(prefix)
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                raise EOFError(prefix)
            self.buffer += chunk

    def close(self):
        try:
            self.send("quit")
            self.p.wait(timeout=10)
        except Exception:
            self.p.kill()


def one_reply(program, hash_mb, fen, movetime):
    e = Engine(program)
    try:
        if hash_mb is not None:
            e.send(f"setoption name Hash value {hash_mb}")
        e.send("isready")
        e.read_until("readyok", timeout=60)
        e.send(f"position fen {fen}" if fen else "position startpos")
        e.send("isready")
        e.read_until("readyok")
        start = time.monotonic()
        e.send(f"go movetime {movetime}")
        lines, at = e.read_until("bestmove")
        depth = "-"
        for line in lines:
            words = line.split()
            if len(words) > 2 and words[0] == "info" and words[1] == "depth":
                depth = words[2]
        return (at - start) * 1000.0, lines[-1].split()[1], depth
    finally:
        e.close()


def row(label, replies):
    times = sorted(r[0] for r in replies)
    moves = sorted({r[1] for r in replies})
    depths = sorted({r[2] for r in replies}, key=lambda d: (d == "-", d.zfill(3)))
    print(f"  {label:<22} {statistics.median(times):8.2f} ms  ({times[0]:.2f}-{times[-1]:.2f})"
          f"  move {'/'.join(moves):<10} depth {'/'.join(depths)}")


def main():
    programs = sys.argv[1:] or ["build/varn64", "build/varn32"]
    print(f"load average before: {open('/proc/loadavg').read().split()[:3]}, runs {RUNS}")
    for program in programs:
        print(program)
        print(" first move, startpos, go movetime 60:")
        for hash_mb in (32, 1024, 4096):
            row(f"Hash {hash_mb}", [one_reply(program, hash_mb, None, 60) for _ in range(RUNS)])
        for title, fen in ((" mate in one (a1a8), fresh process, Hash 32:", MATE_IN_ONE),
                           (" startpos, fresh process, Hash 32:", None)):
            print(title)
            for movetime in (1, 2, 5, 10):
                row(f"go movetime {movetime}", [one_reply(program, None, fen, movetime)
                                                 for _ in range(RUNS)])
    print(f"load average after: {open('/proc/loadavg').read().split()[:3]}")


if __name__ == "__main__":
    main()
