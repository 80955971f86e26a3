#pragma once
// The two scanners as programs: each lists the current drive of the DOS
// context it was started in (see drive_target.h) on standard output.

namespace pk::scan {

// LD: a heading, the root as "C:\ (root)", every directory by its full DOS
// path, and a closing count. Arguments are ignored.
int run_ld(int argc, char** argv);

// CHKDSK: the status report; with /V (either case, as "/v" or within
// "/f/v") first a volume line and every directory as "Directory C:\DOS"
// followed by its files by their full DOS paths.
int run_chkdsk(int argc, char** argv);

}  // namespace pk::scan
