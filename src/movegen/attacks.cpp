// Attack tables: the fixed attack sets of knights and kings, the line sets through a square,
// the squares between two squares, the relative ranks, and the four line lookups that give a
// slider's reach along one line for any occupancy.
//
// A line lookup costs one AND, one multiply, one shift and one load:
//   idx = ((occ & lineMask[d][s]) * lineMultiplier[d][s]) >> 58
// The 32-bit program first folds the masked occupancy into one 32-bit word, the high half
// moved up one bit, and multiplies in 32 bits (one instruction there instead of three):
//   idx = (fold(occ & lineMask[d][s]) * lineMultiplier32[d][s]) >> 26
// No two squares of a line meet in the fold, and the one square that falls off its top, h8,
// is a corner: always the far end of its line, whose occupancy never changes the reach. The multipliers below were found once by a deterministic randomised search
// (sparse random numbers tried until every occupancy of the mask that lands on one index has
// the same attack set); the unit tests repeat that search and check every occupancy of every
// mask.
#include "movegen/movegen.h"

Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard diagonalLines[64];
Bitboard straightLines[64];
Bitboard queenLines[64];
Bitboard between[64][64];
Bitboard relativeRank[8][2];
Bitboard threeFiles[64];
Bitboard lineMask[4][64];
LineList lineSquares[4][64][64];
Bitboard lineAttacks[4][64][64];

// [direction][square]; masks that hold no square (the a1 and h8 antidiagonals, the h1 and a8
// diagonals) always give index 0 whatever the multiplier.
std::uint64_t lineMultiplier[4][64] = {
  {
    0xa002120801030200ULL, 0x0008010141820204ULL, 0x040e008314900000ULL, 0x0001002080028016ULL,
    0xc405184400430004ULL, 0x0000403008880000ULL, 0x0000104428240002ULL, 0x8301083481001041ULL,
    0x1802421192080040ULL, 0x001801500141c102ULL, 0x0000120600620000ULL, 0x00000800304c00c8ULL,
    0x0000804013010084ULL, 0x0010136000010000ULL, 0x006000008a000900ULL, 0x00102800003002a1ULL,
    0x081c02e0062208e0ULL, 0x0002003184004060ULL, 0x00104001204201d4ULL, 0x008a021043202029ULL,
    0x0040802180800004ULL, 0x2009200102000001ULL, 0x020404000014000aULL, 0x0021001000a11401ULL,
    0x0c01800050010180ULL, 0x1081800006008480ULL, 0x0000880010009210ULL, 0x00020246050c0700ULL,
    0x000c852800208120ULL, 0x2182108000100000ULL, 0x8001010840020400ULL, 0x080d030000090000ULL,
    0x002000008002a410ULL, 0x1000800007080800ULL, 0x80010008050400a0ULL, 0x0004102122810040ULL,
    0x0410100100040a40ULL, 0x2210102102406001ULL, 0x0014005080183000ULL, 0x0985220a00006100ULL,
    0x0080018005c01000ULL, 0x4004088050040ea0ULL, 0x0004000048011000ULL, 0x460a004c01011840ULL,
    0x0400513120802040ULL, 0x0040b00540400020ULL, 0x001042720a404000ULL, 0x802e0a0021000000ULL,
    0x0802000020020008ULL, 0x00c04000000001e9ULL, 0x0400282000a81001ULL, 0x000005034a080013ULL,
    0x0004001004610000ULL, 0x8308c00410820090ULL, 0x001021a820408000ULL, 0x0004010442008012ULL,
    0x1800124000000010ULL, 0x0094102a00000400ULL, 0x0002244000007284ULL, 0x0000000138044860ULL,
    0x00233800040600c1ULL, 0x0101000901040402ULL, 0x91001461480b1048ULL, 0x0240021801410040ULL,
  },
  {
    0x8158a30001010020ULL, 0x0200082000401001ULL, 0x0904400400500400ULL, 0x8108440000400868ULL,
    0x06c82304040004b1ULL, 0x044105901400040cULL, 0x0884004908601001ULL, 0x1002020144040400ULL,
    0x0000400000000400ULL, 0x0080104280004000ULL, 0x0000302662040040ULL, 0x00000220040a1000ULL,
    0x000810820c020000ULL, 0x4540020c01040000ULL, 0x3000050084040201ULL, 0x1029003082012000ULL,
    0x000c000008000001ULL, 0x0668000800004900ULL, 0x1101080300130001ULL, 0x008a000110018140ULL,
    0x1000400221400008ULL, 0x0c001000e9a01000ULL, 0x0008001104100400ULL, 0x0400002204340400ULL,
    0x00081280220a0d08ULL, 0x90180a2800084010ULL, 0x0001440020000004ULL, 0x0004281842200002ULL,
    0x2001108004010500ULL, 0x8084020104010600ULL, 0x0201004101608800ULL, 0x002234c1202d4060ULL,
    0x44185218200a2010ULL, 0x9088041100010210ULL, 0x0404204420600000ULL, 0x000062010820100cULL,
    0x1000003400080800ULL, 0x00090004100c1000ULL, 0x0494240064030100ULL, 0x200000940802021aULL,
    0x0000808410008800ULL, 0x002088a410200101ULL, 0x000020e210000900ULL, 0x4040820109040180ULL,
    0x0210000082010100ULL, 0xc400440000224800ULL, 0x20082d0000002090ULL, 0x0003500940080101ULL,
    0x000a2409030c0150ULL, 0x0000440058028000ULL, 0x0064002028024181ULL, 0x0000020010421080ULL,
    0x0808001013002000ULL, 0x0100b20008050110ULL, 0x1002000022200430ULL, 0x1110080c08080000ULL,
    0x0000802406024022ULL, 0x1000008440928400ULL, 0x0021400140440880ULL, 0x2004802100108580ULL,
    0x400299228030b580ULL, 0x0008081000000010ULL, 0x150e402010008804ULL, 0x0800210020004000ULL,
  },
  {
    0x0009108004406000ULL, 0x84400c2008100a01ULL, 0x06200a0150041880ULL, 0x2441100c09a20820ULL,
    0x0418040a0110c080ULL, 0x8101088400402a00ULL, 0x8003008112004028ULL, 0x0010c08100102468ULL,
    0x0021800811400500ULL, 0x002041a110488200ULL, 0x040020020810c100ULL, 0x0000820104290080ULL,
    0x80300d9601040800ULL, 0x0800040080204210ULL, 0x7000030440a01080ULL, 0x0800084080210230ULL,
    0x0140408020120400ULL, 0x0024042a0c202800ULL, 0xc081014c02041800ULL, 0x00138102040100e0ULL,
    0x0013882820420080ULL, 0x1810a00106008340ULL, 0x0400c80202601040ULL, 0x0400941020428810ULL,
    0x00807005084c0400ULL, 0x0440080020021000ULL, 0x00200a0401140400ULL, 0x0002100004850800ULL,
    0x0002208008404400ULL, 0xa000452410810030ULL, 0x0000160000293040ULL, 0x0403408903108020ULL,
    0x000810852180c400ULL, 0x8040029000a21800ULL, 0x0288500100e00400ULL, 0x0030009100860220ULL,
    0xcc01420811810180ULL, 0x800ac20400818220ULL, 0x10046500400a0080ULL, 0x00000a2105008040ULL,
    0x0040442234000800ULL, 0x0002145040042000ULL, 0x00184a0206104180ULL, 0x000a008308001000ULL,
    0x9009022854010800ULL, 0x200201a50c000080ULL, 0x1001820028500040ULL, 0x0001001008201080ULL,
    0x0088540820404000ULL, 0x8011b020890c0000ULL, 0x0002041020081200ULL, 0x004400a1080a0400ULL,
    0x000b2a4081020080ULL, 0x0000828034404000ULL, 0x8000204212028100ULL, 0x100080400906a280ULL,
    0x00c0048108102100ULL, 0x80100208c02004a2ULL, 0x0003021098200c01ULL, 0x8004022805009008ULL,
    0x0004020820884101ULL, 0x0000238104004200ULL, 0x000010c180210204ULL, 0x2000810030206a43ULL,
  },
  {
    0x22008000404c0808ULL, 0x0200080202200a08ULL, 0x0200100004080000ULL, 0x02002048000b0240ULL,
    0x020180200004000cULL, 0x02020040c4000080ULL, 0x0200400120408002ULL, 0x0201100700080000ULL,
    0x4002028000000000ULL, 0x0a02046004102200ULL, 0x0002001021001084ULL, 0x2a02000044004007ULL,
    0x8302001000002180ULL, 0x1002004001004020ULL, 0x01840200000a0000ULL, 0x0002000483400000ULL,
    0x0060420000100002ULL, 0x0090020189000040ULL, 0x0040020140040020ULL, 0x0000020000410400ULL,
    0x0820020080008400ULL, 0x014102000000084aULL, 0x0422040080204001ULL, 0x8500020002210000ULL,
    0x4081080200860008ULL, 0x000040010000c200ULL, 0x0000010200002080ULL, 0x0001001200a09048ULL,
    0x0090000201106000ULL, 0x7a00800202000000ULL, 0x4a8010a400000006ULL, 0x0000020201840008ULL,
    0x4000088022010012ULL, 0x0000000802000081ULL, 0x000c18000a010002ULL, 0x2023000002002010ULL,
    0x1800000002006082ULL, 0x0a1208e002000604ULL, 0x4102210044004000ULL, 0x00a0338002020000ULL,
    0x0000006080020000ULL, 0x0080200a08020000ULL, 0x208400024c020120ULL, 0x0010004040120020ULL,
    0x0020000080020000ULL, 0x0820201078020101ULL, 0xc042404804840082ULL, 0xa1a0200040020100ULL,
    0x0000220000254200ULL, 0x0040000000220101ULL, 0x8080008000020200ULL, 0x440a001080000200ULL,
    0x0042004402000202ULL, 0x200220a000000201ULL, 0x4100a00100000400ULL, 0x105010602c000200ULL,
    0x90012080500040c2ULL, 0x0500802001000001ULL, 0x000440040060000aULL, 0x220e800104800002ULL,
    0x0802200402000402ULL, 0x0010000081500202ULL, 0x881200020e000044ULL, 0x0000004000088002ULL,
  }
};

// [direction][square], for the 32-bit lookup.
std::uint32_t lineMultiplier32[4][64] = {
  {
    0x00902008u, 0x50840808u, 0x00498086u, 0x00090081u, 0x01084081u, 0x04610000u, 0x16001080u, 0x80006000u,
    0x21040410u, 0x00802208u, 0x00481402u, 0x00200086u, 0x00042111u, 0x00020600u, 0x14002440u, 0x24001000u,
    0x01080020u, 0x120200d1u, 0x00905010u, 0x00608001u, 0x20098086u, 0x00c81021u, 0x30172040u, 0x00210268u,
    0x200a0480u, 0x03112c20u, 0x12104200u, 0x00202020u, 0x0204c801u, 0x00104042u, 0x10004214u, 0x00048851u,
    0x0125d000u, 0x00011c40u, 0x12820285u, 0x10002028u, 0x00041870u, 0x00200a01u, 0x00810404u, 0x00010101u,
    0x0004a014u, 0x00400118u, 0x04000080u, 0x01800041u, 0x22000410u, 0x010c2008u, 0x00a00184u, 0x80211802u,
    0x80000400u, 0x04244000u, 0x44108882u, 0x021004c0u, 0x10440004u, 0x8402404au, 0x0028d801u, 0x00116408u,
    0x10000c28u, 0x0000801au, 0x10615680u, 0x040c2805u, 0x01080800u, 0x02080820u, 0x01005108u, 0x00208410u,
  },
  {
    0x08402282u, 0x04000000u, 0x01900a00u, 0x51104108u, 0x74416020u, 0x02014404u, 0x88010170u, 0x28050101u,
    0x00000a20u, 0x20891041u, 0x10404822u, 0x20800540u, 0x20006608u, 0x04010482u, 0x02009208u, 0x08440205u,
    0x04040000u, 0x80207002u, 0x00100306u, 0xa0184004u, 0x30060022u, 0x4c008201u, 0x04060242u, 0x0219408eu,
    0x00026000u, 0x0a080220u, 0x48008291u, 0x10030040u, 0x12020201u, 0x10480080u, 0x00202100u, 0x01c88400u,
    0x11028218u, 0x40884086u, 0x18040084u, 0x00010108u, 0x60980841u, 0x00004402u, 0x40002200u, 0x02204940u,
    0x0f030120u, 0x04220042u, 0x42002021u, 0x0a000084u, 0x01000202u, 0x08400400u, 0x42100280u, 0x00004c40u,
    0x08050090u, 0x08010182u, 0x00420014u, 0x00128022u, 0x04808100u, 0x5100b040u, 0x00410000u, 0x01040001u,
    0x14022022u, 0x40840084u, 0x02223801u, 0x00202020u, 0x90001101u, 0x80011b10u, 0x00000004u, 0x80022000u,
  },
  {
    0x080c2080u, 0x501a2840u, 0xd08a0820u, 0x04020390u, 0x19208208u, 0x01008024u, 0x210880a2u, 0x80422029u,
    0x50a00480u, 0x01080a40u, 0x80810820u, 0x00428210u, 0x88408208u, 0x0500c1a4u, 0x04200982u, 0x00102c41u,
    0x03201980u, 0x02101440u, 0x00880120u, 0x90410208u, 0x80240041u, 0x00410174u, 0x0408604au, 0xc0410811u,
    0x02684000u, 0x20422800u, 0x10040100u, 0x00440500u, 0x04010548u, 0x02042080u, 0x20082081u, 0x00041080u,
    0x01100440u, 0x01082012u, 0x00551004u, 0x00008910u, 0x00004488u, 0x0000c504u, 0x10007012u, 0x00002209u,
    0x12182080u, 0x08201240u, 0x00821420u, 0xa0440508u, 0x00208208u, 0x00140041u, 0x00088221u, 0x20045011u,
    0x20041080u, 0x10090440u, 0x00860920u, 0x0c012090u, 0x40220508u, 0x0121009cu, 0x80096081u, 0x02048949u,
    0x02082080u, 0x01082014u, 0x4084100au, 0xc0410410u, 0x00240082u, 0x00120241u, 0x00088022u, 0x0a044031u,
  },
  {
    0x0a000000u, 0x01004000u, 0x02002020u, 0x020030c0u, 0x02000440u, 0x02010880u, 0x14000023u, 0x02040009u,
    0x00820000u, 0x00010200u, 0x04020000u, 0x20020000u, 0x00220024u, 0x40020220u, 0x02040000u, 0x21020300u,
    0x45022204u, 0x04500200u, 0x01220200u, 0x12400202u, 0x01106200u, 0x00000200u, 0x008c1c00u, 0x20200200u,
    0x00002012u, 0x00000001u, 0x10400a02u, 0x04080002u, 0x0c084002u, 0x01004002u, 0x00004004u, 0x00840202u,
    0x81000002u, 0x00800140u, 0x01000001u, 0x81004008u, 0x01000000u, 0x01001200u, 0x41010000u, 0x01003000u,
    0x00010080u, 0x00010110u, 0x00010002u, 0x10010014u, 0x00110000u, 0x04010100u, 0x00220008u, 0x10010000u,
    0x34305101u, 0x04000080u, 0x80008500u, 0x00000900u, 0x00100100u, 0x42020100u, 0x00400100u, 0x00048100u,
    0x00a40001u, 0x00010027u, 0xa88000c5u, 0xb0000001u, 0x20002401u, 0x20000081u, 0xa2080002u, 0x08042001u,
  },
};

namespace {

// File and rank steps of the four line directions: diagonal (+9), antidiagonal (+7), file
// (+8), rank (+1). Each line is walked both ways from its square.
constexpr int LINE_FILE_STEP[4] = {1, -1, 0, 1};
constexpr int LINE_RANK_STEP[4] = {1, 1, 1, 0};

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// The squares reached from s along line d when stopping at the first square of occ (it is
// included) or at the board edge. With occ = 0 this is the whole line except s.
Bitboard walkLine(int d, int s, Bitboard occ) {
  Bitboard reach = 0;
  for (int sign = -1; sign <= 1; sign += 2) {
    int file = (s & 7) + sign * LINE_FILE_STEP[d];
    int rank = (s >> 3) + sign * LINE_RANK_STEP[d];
    while (onBoard(file, rank)) {
      Bitboard b = squareBit(rank * 8 + file);
      reach |= b;
      if (occ & b) break;
      file += sign * LINE_FILE_STEP[d];
      rank += sign * LINE_RANK_STEP[d];
    }
  }
  return reach;
}

// Squares a fixed step pattern reaches from s (knight and king).
Bitboard stepAttacks(int s, const int (*steps)[2], int count) {
  Bitboard b = 0;
  for (int i = 0; i < count; i++) {
    int file = (s & 7) + steps[i][0], rank = (s >> 3) + steps[i][1];
    if (onBoard(file, rank)) b |= squareBit(rank * 8 + file);
  }
  return b;
}

void initStepTables() {
  static const int knightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2},
                                        {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  static const int kingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1},
                                      {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (int s = 0; s < 64; s++) {
    knightAttacks[s] = stepAttacks(s, knightSteps, 8);
    kingAttacks[s] = stepAttacks(s, kingSteps, 8);
  }
}

void initLineTables() {
  for (int s = 0; s < 64; s++) {
    for (int d = 0; d < 4; d++) lineMask[d][s] = walkLine(d, s, 0);
    diagonalLines[s] = lineMask[LINE_DIAGONAL][s] | lineMask[LINE_ANTIDIAGONAL][s] | squareBit(s);
    straightLines[s] = lineMask[LINE_FILE][s] | lineMask[LINE_RANK][s] | squareBit(s);
    queenLines[s] = diagonalLines[s] | straightLines[s];
  }
  // between[a][b]: walk from a towards b one step at a time; only squares on a common line
  // get a non-empty set, and adjacent squares get none.
  for (int a = 0; a < 64; a++) {
    for (int b = 0; b < 64; b++) {
      between[a][b] = 0;
      if (a == b || !(queenLines[a] & squareBit(b))) continue;
      int df = (b & 7) - (a & 7), dr = (b >> 3) - (a >> 3);
      int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
      for (int f = (a & 7) + sf, r = (a >> 3) + sr; r * 8 + f != b; f += sf, r += sr)
        between[a][b] |= squareBit(r * 8 + f);
    }
  }
  for (int k = 0; k < 8; k++) {
    relativeRank[k][WHITE] = Bitboard(0xff) << (8 * k);
    relativeRank[k][BLACK] = Bitboard(0xff) << (8 * (7 - k));
  }
}

// Every occupancy of every mask (the carry-rippler enumerates the subsets) writes its walked
// list to the index it produces; indexes that no occupancy reaches keep the empty list.
void initLineLookups() {
  for (int d = 0; d < 4; d++) {
    for (int s = 0; s < 64; s++) {
      for (int i = 0; i < 64; i++) lineSquares[d][s][i] = LineList{};
      Bitboard mask = lineMask[d][s], sub = 0;
      do {
        LineList& list = lineSquares[d][s][lineIndex(d, s, sub)];
        Bitboard reach = walkLine(d, s, sub);
        list.count = 0;
        while (reach) list.squares[list.count++] = std::uint8_t(popLowBit(reach));
        sub = (sub - mask) & mask;
      } while (sub);
      for (int i = 0; i < 64; i++) {
        const LineList& list = lineSquares[d][s][i];
        Bitboard b = 0;
        for (int k = 0; k < list.count; k++) b |= squareBit(list.squares[k]);
        lineAttacks[d][s][i] = b;
      }
    }
  }
}

// The file of s and its two neighbours, moved inwards on the a- and h-files so that three
// files are always covered.
void initThreeFiles() {
  for (int s = 0; s < 64; s++) {
    Bitboard b = squareBit(s);
    if ((s & 7) != 7) b |= squareBit(s + 1);
    if ((s & 7) != 0) b |= squareBit(s - 1);
    if ((s & 7) == 0) b |= squareBit(s + 2);
    if ((s & 7) == 7) b |= squareBit(s - 2);
    Bitboard files = 0;
    for (int r = 0; r < 8; r++) files |= ((b >> (s & 0x38)) & 0xff) << (8 * r);
    threeFiles[s] = files;
  }
}

}  // namespace

void initAttackTables() {
  initStepTables();
  initLineTables();
  initLineLookups();
  initThreeFiles();
}
