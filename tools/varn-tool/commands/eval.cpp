// varn-tool eval [-personality FILE] [FEN...]: the static evaluation of each position, term
// by term, ending with the engine's own result as "eval N".
//
// A FEN may be given as one argument or spread over several; an argument that holds a '/'
// starts a new position. Without a FEN the start position is evaluated.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "eval/evaltables.h"
#include "tools/varn-tool/arguments.h"
#include "tools/varn-tool/tool.h"

namespace {

// Indexed by the same t as the breakdown's term array in evaluateOne, so the names must stay in
// the order of the term indices.
const char* const termNames[TERM_COUNT] = {"passed pawns (advanced)", "mobility", "king attack",
                                           "piece and pawn balance", "pawns against pieces"};

// Subtracts the packed pairs once, which gives white minus black for both game phases.
void row(const char* name, ScorePair white, ScorePair black) {
  ScorePair total = subPair(white, black);
  std::printf("%-26s %7d %7d   %7d %7d   %7d %7d\n", name, mgOf(white), egOf(white), mgOf(black),
              egOf(black), mgOf(total), egOf(total));
}

// For parts that come only as a white-minus-black difference; the empty strings keep the column
// widths of row.
void totalRow(const char* name, ScorePair total) {
  std::printf("%-26s %7s %7s   %7s %7s   %7d %7d\n", name, "", "", "", "", mgOf(total), egOf(total));
}

int evaluateOne(const std::string& fen) {
  Position pos{};
  readFen(pos, fen.c_str());
  // Both values are computed from the pieces on the board, so these calls must follow readFen.
  pos.psq = computePsq(pos);
  pos.phase = computePhase(pos);
  char text[100];
  writeFen(pos, text);
  std::printf("position %s\n", text);

  EvalBreakdown bd;
  int traced = evaluateBreakdown(pos, bd);
  // Cleared so that evaluate works out its own result instead of possibly reusing a cached one,
  // which keeps the comparison with traced meaningful.
  clearEvalCaches();
  int result = evaluate(pos);

  if (bd.kpk) {
    std::printf("king and pawn against king: exact result from the table, %d for the side to move\n",
                result);
  } else {
    std::printf("%-26s %15s   %15s   %15s\n", "(tenths of a centipawn)", "white", "black",
                "white - black");
    std::printf("%-26s %7s %7s   %7s %7s   %7s %7s\n", "term", "mg", "eg", "mg", "eg", "mg", "eg");
    ScorePair sum[2] = {0, 0};
    totalRow("material and piece-square", bd.psq);
    for (int t = 0; t < TERM_COUNT; t++) {
      row(termNames[t], bd.term[t][WHITE], bd.term[t][BLACK]);
      // Only the per-side terms are summed here; bd.psq and bd.pawnStructure are already
      // differences and join in the "sum" row.
      for (int c = 0; c < 2; c++) sum[c] = addPair(sum[c], bd.term[t][c]);
    }
    totalRow("pawn structure and kings", bd.pawnStructure);
    std::printf("%-26s %7d %15d\n", "king-attack sums", bd.kingAttackSum[WHITE], bd.kingAttackSum[BLACK]);
    totalRow("sum", addPair(addPair(subPair(sum[WHITE], sum[BLACK]), bd.psq), bd.pawnStructure));
    // The two weights add up to 24: with mg 100, eg 40 and phase 6 the line reads 100 x 6 + 40 x
    // 18 = 1320.
    std::printf("phase %d: %d x %d + %d x %d = %d\n", bd.phase, bd.mg, bd.phase, bd.eg, 24 - bd.phase,
                bd.blended);
    std::printf("scaling (material %d against %d): %d -> %d\n", bd.materialSignature[WHITE],
                bd.materialSignature[BLACK], bd.blended, bd.scaled);
    std::printf("per phase unit %d, tempo %d for the side to move (%s)\n", bd.rounded, bd.tempoBonus,
                sideToMove(pos) == WHITE ? "white" : "black");
  }
  // A mismatch returns before the "eval N" line, so a caller reading that line gets none for this
  // position.
  if (traced != result) {
    std::fprintf(stderr, "varn-tool eval: breakdown gives %d, evaluate %d\n", traced, result);
    return 1;
  }
  std::printf("eval %d\n", result);
  return 0;
}

}  // namespace

int toolEval(int argc, char** argv) {
  std::vector<std::string> fens;
  // Anything but -personality is FEN text, a lone "-" (no castling, no en passant) included.
  for (Arguments args{argc, argv}; args.more(); args.advance()) {
    const std::string a = args.current();
    if (a == "-personality") {
      std::string file;
      if (!args.nextText(file)) {
        refuseBadValue("eval", a);
        std::fprintf(stderr, "usage: varn-tool eval [-personality FILE] [FEN]\n");
        return 2;
      }
      // Opened only to prove the file readable, since no result of loadPersonality is looked at
      // below.
      FILE* f = std::fopen(file.c_str(), "r");
      if (f == nullptr) {
        std::fprintf(stderr, "varn-tool eval: cannot read personality file %s\n", file.c_str());
        return 2;
      }
      std::fclose(f);
      // Loaded during parsing, while evaluation waits until the loop is over, so the option
      // affects every FEN wherever it stands.
      loadPersonality(file.c_str());
    } else if (a.find('/') != std::string::npos || fens.empty()) {
      // The first text starts an entry even without a '/', because back() needs a non-empty
      // vector.
      fens.push_back(a);
    } else {
      fens.back() += ' ' + a;
    }
  }
  if (fens.empty()) fens.emplace_back("");
  int status = 0;
  // A failed position sets the status to 1, but the remaining ones are still evaluated.
  for (const std::string& fen : fens) status |= evaluateOne(fen);
  return status;
}
