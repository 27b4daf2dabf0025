// varn-tool perft [-staged] [-960] DEPTH [FEN...]: the leaf count of every legal root move, in
// generation order, then "total N". Without a FEN the start position is used; a FEN given as
// several arguments is joined with blanks. -staged walks the tree with the search's staged
// generator instead of the complete list (queen promotions only). -960 reads the castling
// field as Shredder-FEN or X-FEN and writes castling king-takes-rook, as the engine does
// with UCI_Chess960 on.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "movegen/perft.h"
#include "tools/varn-tool/tool.h"

namespace {

constexpr int PERFT_MAX_DEPTH = 20;

int perftUsage(const char* problem) {
  std::fprintf(stderr,
               "varn-tool perft: %s\n"
               "usage: varn-tool perft [-staged] [-960] DEPTH [FEN]\n"
               "  -staged  count with the search's staged generator (queen promotions only)\n"
               "  -960     Chess960: castling field in Shredder-FEN or X-FEN, castling written\n"
               "           king-takes-rook\n"
               "  DEPTH  0 to %d plies\n"
               "  FEN    the position (board, side, castling, en passant); default: start\n",
               problem, PERFT_MAX_DEPTH);
  return 2;
}

}  // namespace

int toolPerft(int argc, char** argv) {
  bool staged = false;
  for (; argc >= 1 && argv[0][0] == '-' && argv[0][1]; argc--, argv++) {
    if (std::strcmp(argv[0], "-staged") == 0)
      staged = true;
    else if (std::strcmp(argv[0], "-960") == 0)
      chess960 = true;
    else
      break;
  }
  if (argc < 1) return perftUsage("missing depth");
  char* end = nullptr;
  long depth = std::strtol(argv[0], &end, 10);
  if (end == argv[0] || *end || depth < 0 || depth > PERFT_MAX_DEPTH)
    return perftUsage("depth must be a whole number from 0 to 20");

  char fen[256] = "";
  for (int i = 1; i < argc; i++) {
    if (std::strlen(fen) + std::strlen(argv[i]) + 2 > sizeof fen)
      return perftUsage("FEN too long");
    if (i > 1) std::strcat(fen, " ");
    std::strcat(fen, argv[i]);
  }
  if (argc > 1 && !fen[0]) return perftUsage("empty FEN");
  // The reader ends the program on a bad side-to-move letter; say it here in plain words.
  if (fen[0]) {
    const char* blank = std::strchr(fen, ' ');
    if (!blank || (blank[1] != 'w' && blank[1] != 'b'))
      return perftUsage("the FEN needs \"w\" or \"b\" after the board, one blank between");
  }

  Position pos{};
  readFen(pos, fen);  // a bad side-to-move letter ends the program with status 1
  if (const char* problem = positionProblem(pos)) {
    std::fprintf(stderr, "varn-tool perft: not a playable position: %s\n", problem);
    return 1;
  }

  Move moves[PERFT_MOVE_BUFFER];
  std::uint64_t counts[PERFT_MOVE_BUFFER];
  std::uint64_t total = 1;
  if (depth > 0) {
    int n = perftDivide(pos, int(depth), moves, counts, staged);
    total = 0;
    for (int i = 0; i < n; i++) {
      char text[8];
      moveToText(pos, moves[i], text);
      std::printf("%s: %" PRIu64 "\n", text, counts[i]);
      total += counts[i];
    }
  }
  std::printf("total %" PRIu64 "\n", total);
  return 0;
}
