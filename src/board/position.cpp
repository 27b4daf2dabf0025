#include "board/board.h"

std::uint64_t nodeCount = 0;
Position gameHistory[GAME_HISTORY_SIZE];
int gameIndex = 0;
