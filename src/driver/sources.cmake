set(VARN_DRIVER_SOURCES
  src/driver/startup.cpp
  src/driver/uci.cpp
  src/driver/options.cpp
  src/driver/timealloc.cpp
  src/driver/cmdline.cpp
  src/driver/clocklog.cpp
)
