#!/usr/bin/env python3
"""Per-game style figures of one side of a varn-tool match, with the differences' z figures.

usage: scripts/style-figures.py GAMES.pgn NAME [MATCH-OUTPUT]

The match prints each side's mean figures; whether a style differs from its opponent by more
than chance needs the per-game differences. For every game of GAMES.pgn in which NAME played,
this counts each side's king moves (not castling), pawn moves and castling after the opening,
as the match does, and prints the mean of NAME against its opponent, the mean difference with
its 95 % interval and z (the difference over its standard error). Castling, a yes-or-no
figure, is compared over the games where only one side castled: z = (a - b) / sqrt(a + b).

"First down" needs the material of every position, which the PGN alone does not give; with
MATCH-OUTPUT (the match's standard output) its shares are read from the style-figures table
and compared the same way as castling, every game having at most one side first down.

The games must come from the built-in openings (tools/varn-tool/match/openings.txt, moves from
the start position), which the match plays in pairs: game N from opening (N - 1) / 2.
"""
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OPENINGS = os.path.join(HERE, '..', 'tools', 'varn-tool', 'match', 'openings.txt')


def opening_lengths():
    lengths = []
    for line in open(OPENINGS):
        text = line.split('#')[0].split()
        if text:
            lengths.append(len(text))
    return lengths


def games(path):
    tags, moves = {}, []
    for line in open(path, encoding='utf-8', errors='replace'):
        m = re.match(r'\[(\w+) "(.*)"\]', line)
        if m:
            if moves:
                yield tags, ' '.join(moves)
                tags, moves = {}, []
            tags[m.group(1)] = m.group(2)
        elif line.strip():
            moves.append(line.strip())
    if tags:
        yield tags, ' '.join(moves)


def sans(movetext):
    movetext = re.sub(r'\{[^}]*\}', ' ', movetext)
    out = []
    for token in movetext.split():
        token = re.sub(r'^\d+\.+', '', token)
        if not token or token in ('1-0', '0-1', '1/2-1/2', '*') or token.startswith('$'):
            continue
        out.append(token)
    return out


def summary(label, a, b):
    n = len(a)
    d = [x - y for x, y in zip(a, b)]
    mean = sum(d) / n
    sd = math.sqrt(sum((x - mean) ** 2 for x in d) / (n - 1)) if n > 1 else 0.0
    se = sd / math.sqrt(n) if n else 0.0
    z = mean / se if se else 0.0
    print(f'  {label:<11} {sum(a) / n:7.2f} / {sum(b) / n:<7.2f} difference {mean:+.2f} +- {1.96 * se:.2f}   z {z:+.1f}')


def one_sided(label, shares, a, b):
    z = (a - b) / math.sqrt(a + b) if a + b else 0.0
    print(f'  {label:<11} {shares[0]:6.1f}% / {shares[1]:5.1f}%  only one side: {a} against {b}   z {z:+.1f}')


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.strip().splitlines()[2])
    path, name = sys.argv[1], sys.argv[2]
    lengths = opening_lengths()
    king, pawn, castled, ever = ([], []), ([], []), [0, 0], [0, 0]
    for tags, movetext in games(path):
        if 'FEN' in tags or name not in (tags.get('White'), tags.get('Black')):
            continue
        skip = lengths[((int(tags['Round']) - 1) // 2) % len(lengths)]
        style = 0 if tags['White'] == name else 1
        counts = [[0, 0, False], [0, 0, False]]  # per colour: king moves, pawn moves, castled
        for ply, san in enumerate(sans(movetext)):
            if ply < skip:
                continue
            c = counts[ply % 2]
            if san.startswith('O-O'):
                c[2] = True
            elif san.startswith('K'):
                c[0] += 1
            elif san[0] in 'abcdefgh':
                c[1] += 1
        mine, theirs = counts[style], counts[1 - style]
        king[0].append(mine[0]); king[1].append(theirs[0])
        pawn[0].append(mine[1]); pawn[1].append(theirs[1])
        castled[0] += mine[2] and not theirs[2]
        castled[1] += theirs[2] and not mine[2]
        ever[0] += mine[2]
        ever[1] += theirs[2]
    n = len(king[0])
    if n == 0:
        sys.exit(f'no game of {name} from the built-in openings in {path}')
    print(f'{name} against its opponent, {n} games (per game, after the opening):')
    summary('king moves', *king)
    summary('pawn moves', *pawn)
    one_sided('castled', (100.0 * ever[0] / n, 100.0 * ever[1] / n), castled[0], castled[1])
    if len(sys.argv) == 4:
        shares = {}
        for line in open(sys.argv[3]):
            f = line.split()
            if len(f) == 8 and f[1].isdigit() and f[4].endswith('%'):
                shares[f[0]] = (int(f[1]), float(f[4].rstrip('%')))
        other = [k for k in shares if k != name]
        if name in shares and other:
            games_n = shares[name][0]
            a = round(shares[name][1] * games_n / 100)
            b = round(shares[other[0]][1] * games_n / 100)
            one_sided('first down', (shares[name][1], shares[other[0]][1]), a, b)


main()
