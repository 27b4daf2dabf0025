#!/usr/bin/env python3
"""The starting file and the -params list for re-tuning a style by games.

usage: scripts/style-start.py STYLE.txt BASE.txt START.txt

A style is defined by the numbers it sets apart from the defaults (personalities/default.txt);
re-tuning it holds those and tunes the rest. This writes START.txt: the style's own numbers
as they are, and every number it leaves at the default taken from BASE.txt instead (for
example personalities/tuned.txt, whose numbers already won games against the defaults), and
prints the names of the numbers to tune, in varn-tool spsa's -params form, on standard output:

    build/varn-tool spsa -o OUT -from START.txt -params "$(scripts/style-start.py ...)" ...

The held numbers are listed on standard error.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULTS = os.path.join(HERE, '..', 'personalities', 'default.txt')


def weights(path):
    found, order = {}, []
    for line in open(path):
        fields = line.split('#')[0].split()
        if len(fields) == 3:
            found[fields[0]] = (int(fields[1]), int(fields[2]))
            order.append(fields[0])
    return found, order


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[2])
    style, base, start = sys.argv[1:]
    defaults, order = weights(DEFAULTS)
    mine, _ = weights(style)
    theirs, _ = weights(base)
    for table, path in ((mine, style), (theirs, base)):
        missing = [name for name in order if name not in table]
        if missing:
            sys.exit(f'{path} does not list {", ".join(missing)}')
    tuned, held, lines = [], [], []
    for name in order:
        values = list(mine[name])
        for phase, label in enumerate(('mg', 'eg')):
            if mine[name][phase] == defaults[name][phase]:
                tuned.append(f'{name}.{label}')
                values[phase] = theirs[name][phase]
            else:
                held.append(f'{name}.{label}')
        lines.append(f'{name} {values[0]} {values[1]}')
    with open(start, 'w') as out:
        out.write(f'# {os.path.basename(style)}\'s own numbers, the others from {os.path.basename(base)}\n')
        out.write('\n'.join(lines) + '\n')
    print(','.join(tuned))
    print(f'held: {", ".join(held) or "nothing"}', file=sys.stderr)


main()
