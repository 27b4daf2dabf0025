set(VARN_TOOL_SOURCES
  tools/varn-tool/main.cpp
  tools/varn-tool/perft.cpp
  tools/varn-tool/eval.cpp
  tools/varn-tool/book.cpp
  tools/varn-tool/bench.cpp
  tools/varn-tool/personality.cpp
  tools/varn-tool/selfplay.cpp
  tools/varn-tool/latency.cpp
  tools/varn-tool/tune.cpp
)

# The readers of game records (pure functions over text) and the tuner's numeric core: a
# library of their own in every build, so that the unit tests and the fuzz targets call
# them directly.
set(VARN_TOOL_CORE_SOURCES
  tools/varn-tool/sanread.cpp
  tools/varn-tool/pgn.cpp
  tools/varn-tool/labels.cpp
  tools/varn-tool/tuner.cpp
)
