set(VARN_DRIVER_SOURCES
  src/driver/startup.cpp
  src/driver/uci.cpp
  src/driver/options.cpp
  src/driver/timealloc.cpp
  src/driver/cmdline.cpp
  src/driver/clocklog.cpp
  src/driver/bench.cpp
  ${CMAKE_BINARY_DIR}/benchpositions.cpp
)
# The bench positions, compiled into the engine from the file varn-tool bench reads.
set(VARN_BENCH_FILE ${CMAKE_SOURCE_DIR}/tests/data/search/bench.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VARN_BENCH_FILE})
file(READ ${VARN_BENCH_FILE} VARN_BENCH_TEXT)
configure_file(${CMAKE_SOURCE_DIR}/src/driver/benchpositions.cpp.in
  ${CMAKE_BINARY_DIR}/benchpositions.cpp @ONLY)
