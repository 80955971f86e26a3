// CHKDSK.EXE: the status report of the current drive; with /v its
// directories and files first.
#include "scanners/scanner.h"

int main(int argc, char** argv) { return pk::scan::run_chkdsk(argc, argv); }
