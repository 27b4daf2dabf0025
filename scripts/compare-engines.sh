#!/usr/bin/env bash
# Varn beside the engines a user would pick instead, on the same positions in the same run:
# Debian's Glaurung 2.2 (glaurung) and Toga II (toga2), installed with apt-get when missing
# and running as root. Every engine gets one thread, no own book, no pondering and a 32 MB
# table; each searches every position of bench/compare.txt for MOVETIME milliseconds
# (default 1000), the engines taking turns, RUNS rounds (default 5). Printed: each engine's
# nodes per second (median, min, max of the rounds) from its own last node and time report,
# the ratios, and the instructions per node under callgrind at the file's fixed depths for
# the engines whose node count repeats (Varn's and Toga II's; Glaurung's does not).
# The portable varn64 (-DVARN_POPCNT=OFF, VARN64_PORTABLE, default
# build/rel64-portable/varn64; `make compare` builds it) runs beside them when it exists, as the
# rivals are generic x86-64 builds without popcnt. A manual tool, not part of `make test`.
# Programs: VARN64, VARN32, VARN32_PORTABLE, VARN64_PORTABLE (see scripts/speed.sh).
exec "$(dirname "$0")/speed.sh" compare "$@"
