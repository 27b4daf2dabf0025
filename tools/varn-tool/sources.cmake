# varn-tool by its rooms: chess/ (rules, SAN, PGN), match/ (engine processes, games,
# openings, the match runner), stats/ (Elo and the SPRT), tuning/ (tune, spsa, labelled
# positions), commands/ (the engine-facing commands: perft, eval, bench, book, personality,
# latency), and main.cpp, the table of subcommands.
set(VARN_TOOL_SOURCES
  tools/varn-tool/main.cpp
  tools/varn-tool/arguments.cpp
  tools/varn-tool/commands/perft.cpp
  tools/varn-tool/commands/eval.cpp
  tools/varn-tool/commands/book.cpp
  tools/varn-tool/commands/bench.cpp
  tools/varn-tool/commands/personality.cpp
  tools/varn-tool/commands/latency.cpp
  tools/varn-tool/match/match_game.cpp
  tools/varn-tool/match/match.cpp
  tools/varn-tool/match/interrupts.cpp
  tools/varn-tool/tuning/tune.cpp
  tools/varn-tool/tuning/spsa.cpp
)

# The readers and writers of game records and openings (pure functions over text), the
# rules the match runner adjudicates, its Elo arithmetic, the tuner's numeric core and the
# SPSA arithmetic: a library of their own in every build, so that the unit tests and the
# fuzz targets call them directly. The built-in openings are openings.txt compiled in as one
# string.
set(VARN_TOOL_CORE_SOURCES
  tools/varn-tool/chess/sanread.cpp
  tools/varn-tool/chess/san.cpp
  tools/varn-tool/chess/pgn.cpp
  tools/varn-tool/chess/rules.cpp
  tools/varn-tool/chess/pgnwrite.cpp
  tools/varn-tool/chess/utf8.cpp
  tools/varn-tool/match/openings.cpp
  tools/varn-tool/stats/elo.cpp
  tools/varn-tool/tuning/labels.cpp
  tools/varn-tool/tuning/tuner.cpp
  tools/varn-tool/tuning/spsa_core.cpp
  ${CMAKE_BINARY_DIR}/builtin_openings.cpp
)
set(VARN_OPENINGS_FILE ${CMAKE_SOURCE_DIR}/tools/varn-tool/match/openings.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VARN_OPENINGS_FILE})
file(READ ${VARN_OPENINGS_FILE} VARN_OPENINGS_TEXT)
configure_file(${CMAKE_SOURCE_DIR}/tools/varn-tool/match/builtin_openings.cpp.in
  ${CMAKE_BINARY_DIR}/builtin_openings.cpp @ONLY)
