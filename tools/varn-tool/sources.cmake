set(VARN_TOOL_SOURCES
  tools/varn-tool/main.cpp
  tools/varn-tool/arguments.cpp
  tools/varn-tool/perft.cpp
  tools/varn-tool/eval.cpp
  tools/varn-tool/book.cpp
  tools/varn-tool/bench.cpp
  tools/varn-tool/personality.cpp
  tools/varn-tool/latency.cpp
  tools/varn-tool/tune.cpp
  tools/varn-tool/match_game.cpp
  tools/varn-tool/match.cpp
)

# The readers and writers of game records and openings (pure functions over text), the
# rules the match runner adjudicates, its Elo arithmetic and the tuner's numeric core: a
# library of their own in every build, so that the unit tests and the fuzz targets call
# them directly. The built-in openings are openings.txt compiled in as one string.
set(VARN_TOOL_CORE_SOURCES
  tools/varn-tool/sanread.cpp
  tools/varn-tool/san.cpp
  tools/varn-tool/pgn.cpp
  tools/varn-tool/labels.cpp
  tools/varn-tool/tuner.cpp
  tools/varn-tool/rules.cpp
  tools/varn-tool/openings.cpp
  tools/varn-tool/pgnwrite.cpp
  tools/varn-tool/elo.cpp
  tools/varn-tool/utf8.cpp
  ${CMAKE_BINARY_DIR}/builtin_openings.cpp
)
set(VARN_OPENINGS_FILE ${CMAKE_SOURCE_DIR}/tools/varn-tool/openings.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VARN_OPENINGS_FILE})
file(READ ${VARN_OPENINGS_FILE} VARN_OPENINGS_TEXT)
configure_file(${CMAKE_SOURCE_DIR}/tools/varn-tool/builtin_openings.cpp.in
  ${CMAKE_BINARY_DIR}/builtin_openings.cpp @ONLY)
