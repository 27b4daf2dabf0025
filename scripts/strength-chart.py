#!/usr/bin/env python3
"""The calibration chart of the playing-strength levels: the level Varn plays at (measured on
Stockfish's scale) against the UCI_Elo it was set to, drawn in the manner of
`varn-tool personality -svg` (the same fonts and colours: the reference in grey, the
measurement in blue, its 95 % interval as a bar).

usage: scripts/strength-calibration.sh -table [LEVELS] | scripts/strength-chart.py OUT.svg [TITLE]

Reads the table the calibration script prints (level, games, ..., Elo difference, 95 %
interval, plays at) from standard input; rows without games or with a one-sided score are
left out (their interval is open).
"""
import re
import sys
from xml.sax.saxutils import escape

LEFT, RIGHT, TOP, BOTTOM, SIZE = 70, 150, 96, 60, 460
REFERENCE, POINT = "#a8a8a8", "#4f7cb8"


def read_table(lines):
    rows = []
    for line in lines:
        m = re.match(r"\s*(\d+)\s+(\d+)\s+\d+\s+\d+\s+\d+\s+[\d.]+%\s+([+-]\d+)\s+\[([^,]+),\s*([^\]]+)\]\s+(\d+)", line)
        if not m:
            continue
        level, games, diff = int(m.group(1)), int(m.group(2)), int(m.group(3))
        lo = float(m.group(4)) if m.group(4) != "-inf" else -800.0
        hi = float(m.group(5)) if m.group(5) != "+inf" else 800.0
        # The interval is about the opponent's level (the same level, or another one for the
        # levels placed against a level above them): "plays at" less the difference.
        at = int(m.group(6))
        rows.append((level, games, at, at - diff + lo, at - diff + hi))
    return rows


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    rows = read_table(sys.stdin)
    if not rows:
        sys.exit("strength-chart: no row with an estimate in the table")
    title = sys.argv[2] if len(sys.argv) > 2 else "Playing strength: measured against UCI_Elo"
    lowest = min(min(r[0], r[3]) for r in rows)
    highest = max(max(r[0], r[4]) for r in rows)
    lo = (int(lowest) // 200) * 200
    hi = (int(highest) // 200 + 1) * 200
    lo, hi = max(lo, 800), min(hi, 2800)

    def x(elo):
        return LEFT + (elo - lo) / (hi - lo) * SIZE

    def y(elo):
        elo = min(max(elo, lo), hi)
        return TOP + SIZE - (elo - lo) / (hi - lo) * SIZE

    width, height = LEFT + SIZE + RIGHT, TOP + SIZE + BOTTOM
    out = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="0 0 {width} {height}">',
        "<style>text{font-family:DejaVu Sans,Arial,sans-serif;font-size:12px;fill:#222}"
        ".title{font-size:16px;font-weight:bold}.note{fill:#555}</style>",
        '<rect width="100%" height="100%" fill="white"/>',
        f'<text x="8" y="22" class="title">{escape(title)}</text>',
        '<text x="8" y="42" class="note">Blue: the level Varn plays at, measured by games against '
        "Stockfish 15.1 at the same UCI_Elo</text>",
        '<text x="8" y="58" class="note">(below its floor, at 1350); the bar is its 95 % interval, '
        "the number beside it the games.</text>",
        '<text x="8" y="74" class="note">Grey: where a level would be exact.</text>',
    ]
    for tick in range(lo, hi + 1, 200):
        out.append(f'<line x1="{x(tick):.1f}" y1="{TOP}" x2="{x(tick):.1f}" y2="{TOP + SIZE}" stroke="#eeeeee"/>')
        out.append(f'<line x1="{LEFT}" y1="{y(tick):.1f}" x2="{LEFT + SIZE}" y2="{y(tick):.1f}" stroke="#eeeeee"/>')
        out.append(f'<text x="{x(tick):.1f}" y="{TOP + SIZE + 18}" text-anchor="middle">{tick}</text>')
        out.append(f'<text x="{LEFT - 6}" y="{y(tick) + 4:.1f}" text-anchor="end">{tick}</text>')
    out.append(f'<rect x="{LEFT}" y="{TOP}" width="{SIZE}" height="{SIZE}" fill="none" stroke="#888888"/>')
    out.append(f'<line x1="{x(lo):.1f}" y1="{y(lo):.1f}" x2="{x(hi):.1f}" y2="{y(hi):.1f}" '
               f'stroke="{REFERENCE}" stroke-width="2" stroke-dasharray="6,4"/>')
    out.append(f'<text x="{LEFT + SIZE / 2}" y="{TOP + SIZE + 40}" text-anchor="middle">UCI_Elo set</text>')
    out.append(f'<text x="16" y="{TOP + SIZE / 2}" text-anchor="middle" '
               f'transform="rotate(-90 16 {TOP + SIZE / 2})">measured on Stockfish\'s scale</text>')
    for level, games, at, low, high in rows:
        px = x(level)
        out.append(f'<line x1="{px:.1f}" y1="{y(low):.1f}" x2="{px:.1f}" y2="{y(high):.1f}" '
                   f'stroke="{POINT}" stroke-width="2"/>')
        for end in (low, high):
            out.append(f'<line x1="{px - 5:.1f}" y1="{y(end):.1f}" x2="{px + 5:.1f}" y2="{y(end):.1f}" stroke="{POINT}"/>')
        out.append(f'<circle cx="{px:.1f}" cy="{y(at):.1f}" r="5" fill="{POINT}"/>')
        out.append(f'<text x="{px + 8:.1f}" y="{y(at) + 4:.1f}">{at:.0f} ({games})</text>')
    out.append("</svg>")
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
