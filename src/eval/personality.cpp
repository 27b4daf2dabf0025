#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "eval/evaltables.h"

std::int64_t parseWeightNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulate the magnitude as a negative number so that INT64_MIN itself fits.
  std::int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    int digit = *p - '0';
    if (value < (INT64_MIN + digit) / 10) return negative ? INT64_MIN : INT64_MAX;
    value = value * 10 - digit;
  }
  if (negative) return value;
  return value == INT64_MIN ? INT64_MAX : -value;
}

// Keeps the low 31 bits, as the lanes of a ScorePair do.
static int lowBits31(std::int64_t v) { return laneValue(std::uint32_t(std::uint64_t(v)) & 0x7fffffffu); }

// A personality file must be a readable regular file (symbolic links followed). Anything
// else (a directory, a pipe that might never deliver, a file without read permission) is
// reported like a missing file and leaves the weights alone.
static FILE* openPersonality(const char* name) {
  struct stat st;
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return std::fopen(name, "r");
}

int loadPersonality(const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0' || std::strcmp(fileName, "<empty>") == 0) return -1;
  FILE* f = openPersonality(fileName);
  if (f == nullptr) {
    uciOut("info string personalityFile %s does not exist.\n", fileName);
    return -1;
  }

  // Every weight the file does not mention ends up 0, not at its default.
  for (ScorePair& w : evalParams) w = 0;

  int changed = 0;
  char piece[1023];
  // Each read returns one line or its next 1022 characters; the rest of a long line comes
  // back as further pieces. A NUL byte ends a piece early, like the end of a C string.
  // Some editors begin a UTF-8 file with a byte-order mark; it belongs to no line.
  static const char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
  bool firstPiece = true;
  while (std::fgets(piece, sizeof piece, f) != nullptr) {
    char* line = piece;
    if (firstPiece && std::strncmp(line, BYTE_ORDER_MARK, 3) == 0) line += 3;
    firstPiece = false;
    if (line[0] == '#') continue;
    char* token[3];
    int count = 0;
    for (char* p = line; *p != '\0';) {
      while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') *p++ = '\0';
      if (*p == '\0') break;
      if (count < 3) token[count] = p;
      count++;
      while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
    }
    if (count != 3 || token[0][0] == '#') continue;
    for (int i = 0; i < EVAL_PARAM_COUNT; i++)
      if (std::strcmp(token[0], evalParamNames[i]) == 0) {
        evalParams[i] = makePair(lowBits31(parseWeightNumber(token[1])),
                                 lowBits31(parseWeightNumber(token[2])));
        changed++;
        break;
      }
  }
  std::fclose(f);
  uciOut("info string %d parameters changed out of %d total\n", changed, EVAL_PARAM_COUNT);
  rebuildEvalTables();
  return changed;
}
