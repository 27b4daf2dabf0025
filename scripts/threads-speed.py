#!/usr/bin/env python3
"""The search threads' figures: nodes per second and time to depth at 1, 2, 4 and 8 threads.

    scripts/threads-speed.py [-e ENGINE] [-t 1,2,4,8] [-f POSITIONS] [-movetime MS] [-plus N]

For each thread count one fresh engine process (Threads set, Hash 64 MB):
  nps            every position searched for MS milliseconds (default 1000): the nodes of the
                 last "info" line (every thread's) over its time, summed over the positions;
  time to depth  every position searched to its bench depth plus N plies (default 3) with
                 "go depth": the wall time from "go" to "bestmove", summed over the positions.
Before each search the table is emptied ("setoption name Hash"), so that no position profits
from an earlier one. With helpers the node counts and times vary from run to run: this is a
benchmark that reports figures, not a test. POSITIONS: lines of "FEN ; depth" (default
tests/data/search/bench.txt); positions without a legal move are skipped.
"""
import argparse
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_positions(path):
    out = []
    for line in open(path):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fen, depth = line.split(";")
        out.append((fen.strip(), int(depth)))
    return out


class Engine:
    def __init__(self, program, threads):
        self.p = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        self.send(f"setoption name Threads value {threads}")
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait(self, prefix):
        seen = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                sys.exit(f"engine ended while waiting for {prefix}")
            line = line.strip()
            seen.append(line)
            if line.startswith(prefix):
                return seen

    def search(self, fen, go):
        """(nodes, seconds by the engine, wall seconds, best move) of one search."""
        self.send("setoption name Hash value 64")
        self.send(f"position fen {fen}")
        self.send("isready")
        self.wait("readyok")
        start = time.monotonic()
        self.send(f"go {go}")
        lines = self.wait("bestmove")
        wall = time.monotonic() - start
        nodes, ms = 0, 0
        for line in lines:
            w = line.split()
            if w[:2] == ["info", "depth"] and "nodes" in w and "time" in w:
                nodes = int(w[w.index("nodes") + 1])
                ms = int(w[w.index("time") + 1])
        return nodes, ms / 1000.0, wall, lines[-1].split()[1]

    def quit(self):
        self.send("quit")
        self.p.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-e", default=os.path.join(ROOT, "build", "varn64"))
    ap.add_argument("-t", default="1,2,4,8")
    ap.add_argument("-f", default=os.path.join(ROOT, "tests", "data", "search", "bench.txt"))
    ap.add_argument("-movetime", type=int, default=1000)
    ap.add_argument("-plus", type=int, default=3)
    a = ap.parse_args()
    threads = [int(t) for t in a.t.split(",")]
    positions = read_positions(a.f)
    print(f"{a.e}: {len(positions)} positions of {a.f}; nps at movetime {a.movetime} ms, "
          f"time to bench depth + {a.plus}")
    base_nps = base_ttd = None
    print(f"{'threads':>7} {'nps':>12} {'x':>6} {'time to depth s':>16} {'x':>6}")
    for t in threads:
        e = Engine(a.e, t)
        nodes = secs = 0
        ttd = 0.0
        for fen, depth in positions:
            n, s, _, best = e.search(fen, f"movetime {a.movetime}")
            if best == "0000":
                continue
            nodes += n
            secs += s
            _, _, wall, _ = e.search(fen, f"depth {depth + a.plus}")
            ttd += wall
        e.quit()
        nps = nodes / secs if secs > 0 else 0
        base_nps = base_nps or nps
        base_ttd = base_ttd or ttd
        print(f"{t:>7} {nps:>12.0f} {nps / base_nps:>6.2f} {ttd:>16.2f} {base_ttd / ttd:>6.2f}", flush=True)


if __name__ == "__main__":
    main()
