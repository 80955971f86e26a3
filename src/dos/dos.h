#pragma once
// The DOS machine: the drive table, the current drive and the current
// directory of every drive, DOS paths and their host names, and files.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/drives.h"
#include "dos/files.h"
#include "dos/paths.h"

namespace pk::dos {

// The DOS path of a host path through the drive whose host directory is the
// longest prefix of it, or why there is none: no drive covers it, or a name
// on the way is no DOS name (not UTF-8, a character that code page 437
// lacks, a backslash).
struct HostNaming {
  std::optional<std::string> dos_path;
  std::string why_not;
};
HostNaming name_host_path(const DriveTable& drives, std::string_view host_path);

// What a DOS machine starts from, given by whoever makes it.
struct DosStart {
  DriveTable drives;
  // The host directory that gives the current drive and directory; empty
  // for none.
  std::string host_directory;
  // The DOS PATH in code page 437, "C:\BIN;D:\TOOLS".
  std::string search_path;
};

// The working directory of this process, or the errno that getcwd gave.
struct WorkingDirectory {
  std::string path;
  int error = 0;
};
WorkingDirectory process_working_directory();
// DOSPATH of this process in code page 437; empty when it is not set.
std::string process_search_path();

// How a file is reached by its name.
enum class FileUse {
  // As DOS has it: a write empties a file of that name, and a symbolic link
  // leads to what it points at. The user's command lines and files.
  Shared,
  // A short-lived file of this program's own, in a directory that others
  // may write: a write makes it new (a file of that name there already
  // fails: its old one is removed first), and no open goes through a
  // symbolic link or reaches a file that has another name too (a hard
  // link), so nothing put in its place can lead a write to another file.
  Scratch,
};

// A directory of a drive named exactly as spelt: the drive's host
// directory and the directory's full DOS and host paths, ready for a check
// that makes nothing but system calls (spelt_directory_there).
struct SpeltDirectory {
  std::string dos_path;   // "C:\WORK\MEMOS"
  std::string host_root;  // the drive's host directory
  std::string host_path;  // its host directory, each name as spelt
};

// True when the drive's host directory is ready and the directory is there
// as spelt: then change_drive and change_directory reach exactly it. Only
// system calls on the paths given, no allocation, so that it may run in a
// child that shares this process's memory; `spelt` is a SpeltDirectory.
int spelt_directory_there(const void* spelt);

class Dos {
 public:
  // The current drive and directory come from the start's host directory,
  // through the drive whose host directory is its longest prefix (C:\ when
  // none is).
  explicit Dos(DosStart start);
  // At C:\ with no DOS PATH.
  explicit Dos(DriveTable table);

  const DriveTable& drives() const { return drives_; }

  char current_drive() const { return current_; }
  // "C:\WORK", or "C:\" in a root: what CD prints.
  std::string current_directory() const;
  std::string current_directory(char drive) const;

  // Makes the drive current. 76 when the table lacks it, 71 when its host
  // directory is missing or unreadable.
  void change_drive(char letter);
  // CD: makes the path the current directory of its drive (the current
  // drive unless the path names one) without changing the current drive.
  // 76 for a missing path, 71 for a drive whose host directory is gone.
  void change_directory(std::string_view dos_path);

  // The full DOS path ("C:\WORK\GO.BAT") of a path relative to the current
  // drive and directories; . and .. resolved, doubled backslashes read as one.
  std::string full_path(std::string_view dos_path) const;
  // The host name of a DOS path, each component found without regard to
  // case (an exact match first); a component that does not exist keeps its
  // name as given. Throws 76 for a drive that the table lacks.
  std::string host_path(std::string_view dos_path) const;
  // The directory (a full path of a drive, "\WORK\MEMOS") named as spelt,
  // found without a look at the disk; nothing for a drive that the table
  // lacks, or a path that is not full or names no directory plainly (an
  // empty name, "." or "..", a control character or a quote).
  std::optional<SpeltDirectory> spelt_directory(char drive, std::string_view directory) const;
  // The DOS path of a host path below one of the drives, if any.
  std::optional<std::string> dos_path_of_host(std::string_view host_path) const;

  // Anything of that name, a directory or a dangling symbolic link included.
  bool exists(std::string_view dos_path) const;
  // A file (what IF EXIST asks): not a directory, and a symbolic link only
  // when what it points at is there.
  bool file_exists(std::string_view dos_path) const;
  bool is_directory(std::string_view dos_path) const;
  // A plain file: no directory, no FIFO that an opening would wait on.
  bool is_plain_file(std::string_view dos_path) const;
  // An entry of a directory as DIR shows it: its DOS name, whether it is a
  // directory (a symbolic link counts as what it points at), and its size.
  struct DirectoryEntry {
    std::string name;
    bool directory = false;
    std::uintmax_t size = 0;
  };
  // The entries of a DOS directory, in no set order. A name that DOS cannot
  // show is left out; a directory that cannot be read lists nothing.
  std::vector<DirectoryEntry> list_directory(std::string_view dos_path) const;
  void remove_file(std::string_view dos_path);
  // Removes every file that DOS calls by that name: on a host that tells
  // them apart, TEMP.FIL and temp.fil are both that one DOS file. A
  // directory of that name stays.
  void remove_every_spelling(std::string_view dos_path);

  // The opens never wait, and open only a regular file: anything else (a
  // FIFO, a device, a directory) is 75, "Path/File access error"; so is, for
  // a scratch file, a symbolic link, a file of more than one name, and a
  // file that is there already for open_write.
  std::unique_ptr<InputFile> open_read(std::string_view dos_path, FileUse use = FileUse::Shared) const;
  // Creates the file or empties an existing one; a scratch file is only
  // ever created.
  std::unique_ptr<OutputFile> open_write(std::string_view dos_path, FileUse use = FileUse::Shared) const;
  std::unique_ptr<OutputFile> open_append(std::string_view dos_path, FileUse use = FileUse::Shared) const;
  // Writes beside the file and renames over it on close(): the old file
  // stays whole until the new one is complete. The partial file is hidden
  // and named as this program's (.GO.BAT.pathkite-partial-XXXXXX); those
  // that killed runs left behind are removed first. Unnamed: the partial
  // file has no name at all until close() (where the host allows one), so
  // that no listing of the directory made meanwhile shows it.
  enum class Partial { Named, Unnamed };
  std::unique_ptr<OutputFile> open_replace(std::string_view dos_path, Partial partial = Partial::Named) const;
  // The size of a file; 0 when there is none.
  std::uintmax_t file_size(std::string_view dos_path) const;
  // Keeps the first size bytes of the file in a new file that replaces it
  // (open_replace): a program that still holds the old one open adds
  // nothing to the file of that name.
  void cut_back(std::string_view dos_path, std::uintmax_t size, FileUse use) const;

  // The DOS PATH: the directories searched for a program after the current
  // one, in order ("C:\BIN;D:\TOOLS"); the start's at first.
  const std::vector<std::string>& search_path() const { return search_path_; }
  void set_search_path(std::string_view dos_list);
  // One more directory at the end, whole: a ; in its name does not split it.
  void append_search_directory(std::string dos_dir);
  // "C:\BIN;D:\TOOLS", as PATH shows it.
  std::string search_path_text() const;

  // The environment of a program that the interpreter starts: the host's,
  // with the drive table handed over whole (DOSDRIVE_C=/ and so on, and
  // DOSDRIVES when it can carry the table) and DOSCD (the current drive and
  // directory, as UTF-8) set.
  std::vector<std::string> program_environment() const;
  // The host directory of the current DOS directory.
  std::string current_host_directory() const;

 private:
  // A full DOS path with the names as found on the disk, and its host name.
  struct Resolved {
    DosPath path;
    std::string host;
  };
  DosPath canonical(std::string_view dos_path) const;
  // 76 for a drive that the table lacks.
  Resolved resolve(std::string_view dos_path) const;
  // 76 for a drive that the table lacks, 71 when its host directory is
  // missing or unreadable.
  void ready_root(char letter, const char* operation) const;

  DriveTable drives_;
  char current_ = 'C';
  std::array<std::string, 26> cwd_;  // per drive, "\WORK" form
  std::vector<std::string> search_path_;
};

}  // namespace pk::dos
