set(VARN_TOOL_SOURCES
  tools/varn-tool/main.cpp
  tools/varn-tool/perft.cpp
  tools/varn-tool/eval.cpp
  tools/varn-tool/book.cpp
  tools/varn-tool/bench.cpp
  tools/varn-tool/selfplay.cpp
)
