// A FUSE file system for the tests: a fixed tree of empty directories and
// files, any directory of which can be made to stop answering (every
// request about it waits until the kernel interrupts it) or to answer each
// read of it late (the first readdir of a listing; the rest of the listing
// comes at once, as one round trip to a server brings a small directory). It is driven by lines on standard input and tells what
// happens on standard output:
//
//   dir PATH | file PATH    (before "mount") the tree, paths relative to its root
//   mount                   mounts it on the directory named by the argument
//   hang PATH               requests about PATH wait until interrupted
//   freeze PATH             requests about PATH wait, interrupted or not (as on a
//                           dead network server: even SIGKILL leaves the caller waiting)
//   delay MS PATH           each read of PATH (its first readdir) answers MS milliseconds late
//   answer PATH             PATH answers at once again, waiting requests too
//   quit, or the end of input    unmounts (lazily) and ends
//
//   mounted | failed WHY    (lines that find the pipe full are dropped)
//   waiting PATH            a request about PATH waits (for its time or for ever)
//   interrupted PATH        the kernel interrupted one, which was answered EINTR
//   ignored PATH            the kernel interrupted one of a frozen PATH, which waits on
//
// The root is the empty PATH. A request that waits is answered with EINTR
// as soon as the kernel interrupts it (a signal for the caller), so the
// caller's process can end; when this process ends, the kernel fails every
// request still waiting.

#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHang = -1;  // a delay that never ends

struct Node {
  std::string path;
  bool directory = true;
  std::map<std::string, fuse_ino_t> children;  // by name
  int delay_ms = 0;                            // for readdir; kHang: every request waits
  bool frozen = false;                         // waiting requests ignore interrupts
};

enum class Op { Lookup, Getattr, Opendir, Readdir };

// A request that waits for its time or for an interrupt.
struct Waiting {
  fuse_req_t req = nullptr;
  Op op = Op::Lookup;
  fuse_ino_t ino = 0;
  std::string name{};  // for a lookup
  std::size_t size = 0;
  off_t offset = 0;
  Clock::time_point due{};
  bool forever = false;
  bool registering = true;  // its interrupt callback is being set up
};

std::vector<Node> g_nodes;  // inode n is g_nodes[n - 1]; the root is FUSE_ROOT_ID
std::mutex g_mutex;         // the delays and the waiting requests
std::condition_variable g_changed;
std::list<Waiting> g_waiting;
std::string g_mountpoint;
fuse_session* g_session = nullptr;

// Standard output does not block (main sets it so): a line that finds the
// pipe full, with no reader for what came before, is dropped rather than
// stopping the file system.
void tell(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t put = ::write(STDOUT_FILENO, text.data(), text.size());
}

Node* node_of(fuse_ino_t ino) { return ino >= 1 && ino <= g_nodes.size() ? &g_nodes[ino - 1] : nullptr; }

fuse_ino_t find_path(const std::string& path) {
  for (std::size_t i = 0; i < g_nodes.size(); ++i)
    if (g_nodes[i].path == path) return i + 1;
  return 0;
}

// Adds PATH and the directories above it.
fuse_ino_t add_path(const std::string& path, bool directory) {
  if (const fuse_ino_t known = find_path(path)) return known;
  const std::size_t slash = path.rfind('/');
  const fuse_ino_t parent = add_path(slash == std::string::npos ? "" : path.substr(0, slash), true);
  g_nodes.push_back(Node{path, directory, {}, 0});
  const fuse_ino_t ino = g_nodes.size();
  node_of(parent)->children[slash == std::string::npos ? path : path.substr(slash + 1)] = ino;
  return ino;
}

struct stat attributes(fuse_ino_t ino) {
  struct stat st {};
  const Node& node = *node_of(ino);
  st.st_ino = ino;
  st.st_mode = node.directory ? S_IFDIR | 0755 : S_IFREG | 0644;
  st.st_nlink = node.directory ? 2 : 1;
  st.st_blksize = 4096;
  return st;
}

void reply_lookup(fuse_req_t req, fuse_ino_t parent, const std::string& name) {
  const Node* dir = node_of(parent);
  const auto found = dir ? dir->children.find(name) : decltype(dir->children)::const_iterator{};
  if (!dir || found == dir->children.end()) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  fuse_entry_param entry{};
  entry.ino = found->second;
  entry.attr = attributes(found->second);
  fuse_reply_entry(req, &entry);
}

void reply_readdir(fuse_req_t req, fuse_ino_t ino, std::size_t size, off_t offset) {
  const Node& dir = *node_of(ino);
  std::vector<std::pair<std::string, fuse_ino_t>> entries{{".", ino}, {"..", ino}};
  for (const auto& [name, child] : dir.children) entries.emplace_back(name, child);
  std::vector<char> buffer(size);
  std::size_t used = 0;
  for (std::size_t i = static_cast<std::size_t>(offset); i < entries.size(); ++i) {
    const struct stat st = attributes(entries[i].second);
    const std::size_t need = fuse_add_direntry(req, buffer.data() + used, size - used, entries[i].first.c_str(),
                                               &st, static_cast<off_t>(i + 1));
    if (need > size - used) break;
    used += need;
  }
  fuse_reply_buf(req, buffer.data(), used);
}

void reply(const Waiting& w) {
  switch (w.op) {
    case Op::Lookup: reply_lookup(w.req, w.ino, w.name); break;
    case Op::Getattr: {
      const struct stat st = attributes(w.ino);
      fuse_reply_attr(w.req, &st, 0);
      break;
    }
    case Op::Opendir: {
      fuse_file_info info{};
      fuse_reply_open(w.req, &info);
      break;
    }
    case Op::Readdir: reply_readdir(w.req, w.ino, w.size, w.offset); break;
  }
}

void on_interrupt(fuse_req_t req, void*) {
  std::string path;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_waiting.begin();
    while (it != g_waiting.end() && it->req != req) ++it;
    if (it == g_waiting.end()) return;  // answered already
    path = node_of(it->ino)->path;
    if (node_of(it->ino)->frozen) {
      tell("ignored " + path);
      return;
    }
    g_waiting.erase(it);
  }
  fuse_reply_err(req, EINTR);
  tell("interrupted " + path);
}

// Answers at once, or makes the request wait as its directory's delay says.
void answer_or_wait(Waiting w) {
  int delay = 0;
  {
    std::lock_guard lock(g_mutex);
    delay = node_of(w.ino)->delay_ms;
  }
  if (delay == 0 || (delay > 0 && (w.op != Op::Readdir || w.offset != 0))) {
    reply(w);
    return;
  }
  w.forever = delay == kHang;
  w.due = Clock::now() + std::chrono::milliseconds(delay > 0 ? delay : 0);
  const fuse_req_t req = w.req;
  const std::string path = node_of(w.ino)->path;
  {
    std::lock_guard lock(g_mutex);
    g_waiting.push_back(std::move(w));
  }
  tell("waiting " + path);
  fuse_req_interrupt_func(req, on_interrupt, nullptr);  // may call it at once
  std::lock_guard lock(g_mutex);
  for (Waiting& waiting : g_waiting)
    if (waiting.req == req) waiting.registering = false;
  g_changed.notify_all();
}

void fs_lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  if (!node_of(parent)) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  answer_or_wait(Waiting{req, Op::Lookup, parent, name});
}

void fs_getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  if (!node_of(ino)) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  answer_or_wait(Waiting{req, Op::Getattr, ino, {}});
}

void fs_opendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  if (!node_of(ino) || !node_of(ino)->directory) {
    fuse_reply_err(req, ENOTDIR);
    return;
  }
  answer_or_wait(Waiting{req, Op::Opendir, ino, {}});
}

void fs_readdir(fuse_req_t req, fuse_ino_t ino, std::size_t size, off_t offset, fuse_file_info*) {
  answer_or_wait(Waiting{req, Op::Readdir, ino, {}, size, offset});
}

void fs_releasedir(fuse_req_t req, fuse_ino_t, fuse_file_info*) { fuse_reply_err(req, 0); }

// Answers each waiting request when its time has come.
void answer_when_due() {
  std::unique_lock lock(g_mutex);
  for (;;) {
    auto next = g_waiting.end();
    for (auto it = g_waiting.begin(); it != g_waiting.end(); ++it)
      if (!it->forever && !it->registering && (next == g_waiting.end() || it->due < next->due)) next = it;
    if (next == g_waiting.end()) {
      g_changed.wait(lock);
      continue;
    }
    if (next->due > Clock::now()) {
      g_changed.wait_until(lock, next->due);
      continue;
    }
    const Waiting due = *next;
    g_waiting.erase(next);
    lock.unlock();
    reply(due);
    lock.lock();
  }
}

void set_delay(const std::string& path, int delay_ms, bool frozen = false) {
  std::lock_guard lock(g_mutex);
  const fuse_ino_t ino = find_path(path);
  if (!ino) return;
  node_of(ino)->delay_ms = delay_ms;
  node_of(ino)->frozen = frozen;
  if (delay_ms != 0) return;
  for (Waiting& waiting : g_waiting) {
    if (waiting.ino != ino) continue;
    waiting.forever = false;
    waiting.due = Clock::now();
  }
  g_changed.notify_all();
}

// Lazily, so that a process inside it does not keep it mounted; the
// kernel fails what still waits once this process has gone.
[[noreturn]] void unmount_and_end() {
  if (::umount2(g_mountpoint.c_str(), MNT_DETACH) != 0 && errno == EPERM)
    fuse_session_unmount(g_session);  // through fusermount3
  _exit(0);
}

// The commands after "mount", until "quit" or the end of input.
void obey_commands() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "quit") break;
    if (word == "hang") set_delay(rest, kHang);
    if (word == "freeze") set_delay(rest, kHang, true);
    if (word == "answer") set_delay(rest, 0);
    if (word == "delay") {
      const std::size_t gap = rest.find(' ');
      set_delay(gap == std::string::npos ? "" : rest.substr(gap + 1), std::stoi(rest.substr(0, gap)));
    }
  }
  unmount_and_end();
}

// The tree and the delays given before "mount"; false at the end of input.
bool read_tree() {
  g_nodes.push_back(Node{"", true, {}, 0});
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "mount") return true;
    if (word == "dir") add_path(rest, true);
    if (word == "file") add_path(rest, false);
    if (word == "hang") set_delay(rest, kHang);
    if (word == "freeze") set_delay(rest, kHang, true);
    if (word == "delay") {
      const std::size_t gap = rest.find(' ');
      set_delay(gap == std::string::npos ? "" : rest.substr(gap + 1), std::stoi(rest.substr(0, gap)));
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MOUNTPOINT (commands on standard input)\n", argv[0]);
    return 2;
  }
  g_mountpoint = argv[1];
  // It ends when its input ends, as when the test that started it ends
  // however it ends, and unmounts first: a signal to the test's process
  // group must not end it with the mount left behind.
  for (const int sig : {SIGINT, SIGHUP, SIGTERM, SIGPIPE}) std::signal(sig, SIG_IGN);
  ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
  if (!read_tree()) return 0;
  fuse_lowlevel_ops ops{};
  ops.lookup = fs_lookup;
  ops.getattr = fs_getattr;
  ops.opendir = fs_opendir;
  ops.readdir = fs_readdir;
  ops.releasedir = fs_releasedir;
  std::vector<std::string> texts{argv[0], "-o", "fsname=pkstall,subtype=pkstall"};
  if (::geteuid() == 0) texts.back() += ",allow_other";
  std::vector<char*> args;
  for (std::string& text : texts) args.push_back(text.data());
  fuse_args fuse_arguments = FUSE_ARGS_INIT(static_cast<int>(args.size()), args.data());
  g_session = fuse_session_new(&fuse_arguments, &ops, sizeof ops, nullptr);
  if (!g_session || fuse_session_mount(g_session, g_mountpoint.c_str()) != 0) {
    tell(std::string("failed ") + (g_session ? "to mount " + g_mountpoint : "to start a FUSE session"));
    return 1;
  }
  tell("mounted");
  std::thread(answer_when_due).detach();
  std::thread(obey_commands).detach();
  fuse_session_loop(g_session);
  unmount_and_end();
}
