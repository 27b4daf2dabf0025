// Fuzz targets: each takes one input of arbitrary bytes and drives one reader of outside
// data with it. libFuzzer calls them (fuzz_main.cpp, one program per target, built with
// clang) and the replay test feeds them the saved corpus in every g++ build.
//
// A target must never end the process: inputs that would take one of the engine's
// deliberate exits ("quit", "position" without "fen"/"startpos", a FEN without a side
// letter) are filtered out before they reach the engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Builds the engine tables and points standard input at /dev/null (the search polls it).
// Safe to call more than once.
void setUp();

int uciLines(const std::uint8_t* data, std::size_t size);    // UCI interpreter, no "go"
int uciSearch(const std::uint8_t* data, std::size_t size);   // the same with small searches
int fenText(const std::uint8_t* data, std::size_t size);     // readFen and writeFen
int moveText(const std::uint8_t* data, std::size_t size);    // FEN line, then move texts
int personality(const std::uint8_t* data, std::size_t size); // personality file loader
int book(const std::uint8_t* data, std::size_t size);        // book loader and report
int pgnText(const std::uint8_t* data, std::size_t size);     // varn-tool's PGN reader
int labelledText(const std::uint8_t* data, std::size_t size);  // its labelled positions
int openingText(const std::uint8_t* data, std::size_t size);   // its opening file (match)

struct Target {
  const char* name;  // also the name of its corpus folder
  int (*run)(const std::uint8_t*, std::size_t);
};
constexpr int TARGET_COUNT = 9;
extern const Target TARGETS[TARGET_COUNT];

}  // namespace fuzz
