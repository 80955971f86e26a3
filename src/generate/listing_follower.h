#pragma once
// GO.BAT written while the scanners write the listing: a thread of its own
// follows TEMP.FIL as it grows, turns its items into GO.BAT's blocks in the
// new GO.BAT and hands their label lines to the new index, which sorts them
// into runs as they come. When the last scan ends, what is left is the
// listing's last items and the index's merge, which runs while GO.BAT is put
// in place. The bytes are those that the writing after the scans would
// write from the listing as the scans leave it: a drive whose part of the
// listing is taken back (a scanner given up on) is taken back from GO.BAT
// (whose index is then made from the file, once it is in place); and where
// the follower cannot tell that what it
// read is the listing that the scans left (a scanner that rewrote it), or
// it fails itself, it says so, and the writing after the scans runs instead.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dos/dos.h"
#include "generate/listing_rules.h"
#include "gobat/label_index.h"
#include "gobat/program_files.h"
#include "shell/command_lines.h"

namespace pk::generate {

// What the follower wrote into GO.BAT, and whether there was a listing.
struct FollowedGoBat {
  ListingBlocks blocks;
  bool listing_read = false;
};

class ListingFollower {
 public:
  // Makes the new GO.BAT (and its index, when it can be made) beside the old
  // ones and starts following the listing. Throws DosError when the new
  // GO.BAT cannot be made.
  ListingFollower(const dos::Dos& dos, shell::Scanner variant, const gobat::StartDirectory& start_dir);
  // Stops the thread; the new files that were not put in place go.
  ~ListingFollower();
  ListingFollower(const ListingFollower&) = delete;
  ListingFollower& operator=(const ListingFollower&) = delete;

  // From here on the thread of the scans calls, in order:
  // before a scanner runs, the listing's size, where the drive's part begins;
  void drive_begins(std::uint64_t listing_size);
  // once the listing was cut back to that size, waiting until the follower
  // has taken back what it made of the rest (process::Interrupted when an
  // ending signal comes meanwhile);
  void take_back(std::uint64_t listing_size);
  // when the scans are over, with the host name of the listing as the
  // writing after the scans opens it;
  void scans_over(std::string listing_host);
  // then: waits until GO.BAT's bytes are written, showing the directories
  // written so far and the last one's path a few times a second, and puts
  // GO.BAT in place (throwing DosError as OutputFile::close does); nothing,
  // and nothing put in place, when the writing after the scans must run;
  std::optional<FollowedGoBat> put_go_bat_in_place(const std::function<void(long, std::string_view)>& progress);
  // and once GO.BAT is in place, its index beside it: the follower's, or,
  // where it has none, one made from GO.BAT itself.
  void put_index_in_place(const dos::Dos& dos, std::string_view go_bat_dos_path);

 private:
  class Listing;
  // What the follower had made at an item boundary of the listing.
  struct Mark {
    std::uint64_t listing = 0;  // the listing's bytes before the boundary
    std::uint64_t go_bat = 0;   // GO.BAT's bytes then
    ListingBlocks blocks;
  };
  enum class Stage { Following, Written, Failed };

  void run();
  void follow_to_end();
  void read_items();
  void at_item(std::uint64_t listing_offset);
  void note_boundary(std::uint64_t boundary);
  void take_back_here();
  void write_text(std::string_view text);
  void write_index(std::size_t stamp_size);
  void set_stage(Stage& stage, Stage to);
  void show(long count, std::string_view path);
  // Waits (an ending signal ends the wait) until done() holds, calling
  // between(), when given, a few times a second.
  void wait_until(const std::function<bool()>& done, const std::function<void()>& between = {});

  shell::Scanner variant_;
  std::unique_ptr<dos::OutputFile> go_bat_;
  // The new GO.BAT as written out, before its rename: device, inode, size
  // and modification time, which the rename leaves as they are.
  struct FileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileIdentity&) const = default;
  };
  static std::optional<FileIdentity> identity_of(int fd);
  std::optional<FileIdentity> written_;
  std::unique_ptr<gobat::IndexWriter> index_;
  std::unique_ptr<Listing> listing_;
  std::function<void(std::string_view, const gobat::LabelLine&, std::string_view)> add_label_;

  // The follower's own: the marks it can go back to.
  Mark previous_;           // at the last item boundary
  Mark safe_;               // at the last one before where the latest drive began
  std::uint64_t seen_boundary_ = 0;
  ListingBlocks blocks_;    // so far
  std::string block_;

  // Shared with the thread of the scans.
  std::atomic<std::uint64_t> boundary_{0};  // where the latest drive began
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::optional<std::uint64_t> take_back_to_;
  bool scans_over_ = false;
  std::string final_host_;
  Stage go_bat_stage_ = Stage::Following;
  Stage index_stage_ = Stage::Following;
  long shown_count_ = 0;
  std::string shown_path_;

  std::thread thread_;
};

}  // namespace pk::generate
