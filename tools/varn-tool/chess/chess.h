// The workbench's chess room: the rules the match runner adjudicates by (rules.h), moves in
// standard algebraic notation written (san.h) and read (sanread.h), and game records in PGN
// read (pgn.h) and written (pgnwrite.h), and the text checks they share (utf8.h). Pure
// functions over positions and text, built into the tool's core library; the other rooms
// include this header.
#pragma once

#include "tools/varn-tool/chess/pgn.h"
#include "tools/varn-tool/chess/pgnwrite.h"
#include "tools/varn-tool/chess/rules.h"
#include "tools/varn-tool/chess/san.h"
#include "tools/varn-tool/chess/sanread.h"
#include "tools/varn-tool/chess/utf8.h"
