// LD.EXE: lists the directories of the current drive.
#include "scanners/scanner.h"

int main(int argc, char** argv) { return pk::scan::run_ld(argc, argv); }
