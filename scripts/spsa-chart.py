#!/usr/bin/env python3
"""The trajectory chart of a varn-tool spsa run: one row per number that moved, its value
over the iterations, drawn in the manner of `varn-tool personality -svg` (the same fonts,
colours and row layout: the start in grey, the path in blue, the end in orange).

usage: scripts/spsa-chart.py TRACE OUT.svg [TITLE] [MIN_SHARE]

TRACE is the file `spsa -trace` appends to: a header line "iteration NAME.mg ...", the
starting values as iteration 0, then one line an iteration block with every tuned number. A number is drawn when its end value is at
least MIN_SHARE (default 0.05) of its starting magnitude, and at least 2, away from its
start; the rows are ordered by that distance.
"""
import sys
from xml.sax.saxutils import escape

NAME_WIDTH, PLOT_WIDTH, TEXT_WIDTH, ROW_HEIGHT, TOP = 130, 520, 230, 34, 80
REFERENCE, PATH, END = "#a8a8a8", "#4f7cb8", "#e07000"


def read_trace(path):
    with open(path) as f:
        lines = [l.split() for l in f if l.strip()]
    names = lines[0][1:]
    rows = [(int(l[0]), [float(v) for v in l[1:]]) for l in lines[1:] if l[0] != "iteration"]
    return names, rows


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    names, rows = read_trace(sys.argv[1])
    title = sys.argv[3] if len(sys.argv) > 3 else "spsa: the numbers that moved"
    share = float(sys.argv[4]) if len(sys.argv) > 4 else 0.05
    first = rows[0][1]
    moved = []
    for i, name in enumerate(names):
        start, end = first[i], rows[-1][1][i]
        if abs(end - start) >= max(2.0, share * abs(start)):
            moved.append((abs(end - start) / max(abs(start), 2.0), i, name))
    moved.sort(reverse=True)
    last = rows[-1][0]
    width = NAME_WIDTH + PLOT_WIDTH + TEXT_WIDTH
    height = TOP + len(moved) * ROW_HEIGHT + 40
    out = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="0 0 {width} {height}">',
        "<style>text{font-family:DejaVu Sans,Arial,sans-serif;font-size:12px;fill:#222}"
        ".name{font-family:DejaVu Sans Mono,monospace}.title{font-size:16px;font-weight:bold}"
        ".head{font-weight:bold}.note{fill:#555}</style>",
        '<rect width="100%" height="100%" fill="white"/>',
        f'<text x="8" y="22" class="title">{escape(title)}</text>',
        f'<text x="8" y="42" class="note">{len(moved)} of {len(names)} tuned numbers moved by at least '
        f"{share:.0%} of their start (and 2); iterations {rows[0][0]} to {last}.</text>",
        '<text x="8" y="58" class="note">Grey line: the start; blue: the number over the run; orange: where '
        "it ended. Each row has its own scale. Values in the file's units.</text>",
        f'<text x="8" y="{TOP - 8}" class="head">number</text>',
        f'<text x="{NAME_WIDTH}" y="{TOP - 8}" class="head">iteration {rows[0][0]} to {last}</text>',
        f'<text x="{NAME_WIDTH + PLOT_WIDTH + 8}" y="{TOP - 8}" class="head">start \u2192 end</text>',
    ]
    for row, (_, i, name) in enumerate(moved):
        y = TOP + row * ROW_HEIGHT
        if row % 2:
            out.append(f'<rect x="0" y="{y}" width="{width}" height="{ROW_HEIGHT}" fill="#f4f4f4"/>')
        values = [r[1][i] for r in rows]
        low, high = min(values), max(values)
        span = max(high - low, 1e-9)

        def py(v):
            return y + ROW_HEIGHT - 5 - (v - low) / span * (ROW_HEIGHT - 10)

        def px(k):
            return NAME_WIDTH + (k - rows[0][0]) / max(last - rows[0][0], 1) * (PLOT_WIDTH - 10)

        out.append(f'<text x="8" y="{y + 21}" class="name">{escape(name)}</text>')
        out.append(f'<line x1="{NAME_WIDTH}" y1="{py(values[0]):.1f}" x2="{NAME_WIDTH + PLOT_WIDTH - 10}" '
                   f'y2="{py(values[0]):.1f}" stroke="{REFERENCE}" stroke-width="1"/>')
        points = " ".join(f"{px(r[0]):.1f},{py(r[1][i]):.1f}" for r in rows)
        out.append(f'<polyline points="{points}" fill="none" stroke="{PATH}" stroke-width="1.2"/>')
        out.append(f'<circle cx="{px(last):.1f}" cy="{py(values[-1]):.1f}" r="3" fill="{END}"/>')
        start, end = values[0], values[-1]
        change = f"{round(start)} \u2192 {round(end)} ({round(end) - round(start):+d})"
        out.append(f'<text x="{NAME_WIDTH + PLOT_WIDTH + 8}" y="{y + 21}">{escape(change)}</text>')
    out.append("</svg>")
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
