// varn-tool: the developers' and users' companion of the engine. It links the engine library
// and never changes what the engine programs do.
#pragma once

int toolPerft(int argc, char** argv);  // perft DEPTH [FEN...]
int toolEval(int argc, char** argv);   // eval [-personality FILE] [FEN...]
int toolBook(int argc, char** argv);   // book OUT [IN]
int toolBench(int argc, char** argv);     // bench [ENGINE...]: the node signature and speed
int toolPersonality(int argc, char** argv);  // personality FILE [FILE2] [-svg OUT]
int toolMatch(int argc, char** argv);     // match ...: games between two engine configurations
int toolSelfplay(int argc, char** argv);  // selfplay ...: the match runner with its old defaults
int toolTune(int argc, char** argv);      // tune -o OUT ...: a personality fitted to games
int toolSpsa(int argc, char** argv);      // spsa -o OUT ...: a personality tuned by games
int toolLatency(int argc, char** argv);   // latency [ENGINE...]: "go movetime" as the interface sees it
