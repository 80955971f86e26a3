// The go command's answers: the same directory as GO NAME through the
// interpreter on a table of GO.BAT files, the recorded drives, a directory
// that is gone, the syntax reminder, and completion from the index.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gobat/drive_record.h"
#include "gobat/label_index.h"
#include "dos/dos_fixture.h"
#include "jump/go_command.h"
#include "jump/completion.h"
#include "support/go_bat_text.h"

namespace pk::jump {
namespace {

using test::dosfix::DosDrives;
namespace fs = std::filesystem;

using test::go_bat_block;

class GoCommand : public ::testing::Test, public DosDrives {
 protected:
  void SetUp() override {
    for (const char* dir : {"PK", "DOS", "WP51/MEMOS", "Work", "WORK2", "MY TOOLS", "M\xc3\xbcller", "LAST"}) {
      fs::create_directories(host('C', dir));
    }
    fs::create_directories(host('D', "WP51/MEMOS"));
    fs::create_directories(host('D', "work"));
  }

  std::string home() const { return host('C', "PK").string(); }
  // The drive table in force that main hands to run_jump.
  std::optional<dos::DriveTable> in_force() const {
    return dos::DriveTable::parse("C=" + c_root.str() + ";D=" + d_root.str());
  }
  void go_bat(const std::string& text) const { put('C', "PK/GO.BAT", text); }

  // Where GO NAME leads through the interpreter: the host directory, or
  // nothing when it said "Label not found".
  std::optional<std::string> interpreter_answer(std::string_view name) {
    run("C:");
    run("CD \\PK");
    const std::string quoted = name.find(' ') == std::string_view::npos ? std::string(name) : "\"" + std::string(name) + "\"";
    const std::string said = run("GO " + quoted);
    if (said.find("Label not found") != std::string::npos) return std::nullopt;
    EXPECT_EQ(said, "") << name;
    return fs::path(dos->current_host_directory()).lexically_normal().string();
  }

  void make_index() const {
    const dos::Dos pk(dos::DriveTable::parse("C=" + home()));
    gobat::LabelIndex::make(pk, "C:\\GO.BAT", pk.open_read("C:\\GO.BAT")->descriptor());
  }

  // One call of the go function with these words.
  int run_go(std::vector<std::string> words, std::optional<dos::DriveTable> drives, std::ostream& out,
             std::ostream& err) const {
    GoCall call;
    call.home_dir = home();
    call.words = std::move(words);
    call.in_force = std::move(drives);
    return run_jump(call, out, err);
  }

  std::optional<std::string> jump_answer(std::string_view name) {
    const Jump jump = find_jump(home(), name, dos->drives());
    if (jump.outcome == Outcome::LabelNotFound) return std::nullopt;
    EXPECT_EQ(jump.outcome, Outcome::Found) << name;
    return fs::path(jump.host_dir).lexically_normal().string();
  }
};

struct GoBatCase {
  std::string what;
  std::string text;
  std::vector<std::string> names;
};

TEST_F(GoCommand, LeadsWhereTheInterpreterLeadsOnATableOfGoBatFiles) {
  const std::vector<GoBatCase> cases = {
      {"duplicates: the first block wins",
       test::kGoBatHead + go_bat_block("\\", 'C', "\\") + go_bat_block("MEMOS", 'C', "\\WP51\\MEMOS") +
           go_bat_block("MEMOS", 'D', "\\WP51\\MEMOS") + go_bat_block("DOS", 'C', "\\DOS") + test::kGoBatTrailer,
       {"MEMOS", "memos", "\\", "DOS", "dos", "NOSUCH", "WP51", "--------x"}},
      {"labels that differ in case only",
       test::kGoBatHead + go_bat_block("work", 'D', "\\work") + go_bat_block("Work", 'C', "\\Work") + go_bat_block("WORK2", 'C', "\\WORK2") +
           test::kGoBatTrailer,
       {"Work", "WORK", "work", "work2", "wor"}},
      {"blanks and a name outside ASCII",
       test::kGoBatHead + go_bat_block("MY TOOLS", 'C', "\\MY TOOLS") + go_bat_block("M\x81ller", 'C', "\\M\x81LLER") +
           test::kGoBatTrailer,
       {"MY TOOLS", "my tools", "MY", "m\x81ller", "M\x81LLER"}},
      {"a label at the very end, the file without its last line end",
       test::kGoBatHead + go_bat_block("DOS", 'C', "\\DOS") + go_bat_block("LAST", 'C', "\\LAST") +
           ":--------\r\nECHO.\r\nECHO SYNTAX: GO directory\r\nECHO.\r\n:END",
       {"LAST", "last", "DOS"}},
      {"a Ctrl-Z ends the file",
       test::kGoBatHead + go_bat_block("DOS", 'C', "\\DOS") + test::kGoBatTrailer + "\x1a" + go_bat_block("LAST", 'C', "\\LAST"),
       {"DOS", "LAST"}},
  };
  for (const auto& c : cases) {
    go_bat(c.text);
    fs::remove(host('C', "PK/GO.IDX"));
    std::vector<std::optional<std::string>> read_through;
    for (const std::string& name : c.names) {
      read_through.push_back(interpreter_answer(name));
      EXPECT_EQ(jump_answer(name), read_through.back()) << c.what << ": " << name;
    }
    // With GO.BAT's own index beside it, both answer as before.
    make_index();
    ASSERT_TRUE(fs::exists(host('C', "PK/GO.IDX")));
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(interpreter_answer(c.names[i]), read_through[i]) << c.what << ", indexed: " << c.names[i];
      EXPECT_EQ(jump_answer(c.names[i]), read_through[i]) << c.what << ", indexed: " << c.names[i];
    }
  }
}

TEST_F(GoCommand, AnIndexOfAnEarlierGoBatIsNotUsed) {
  // The same size and the same modification time: only the inode and the
  // change time tell the files apart.
  go_bat(test::kGoBatHead + go_bat_block("AAA", 'C', "\\DOS") + go_bat_block("BBB", 'C', "\\LAST") + test::kGoBatTrailer);
  make_index();
  const auto made = fs::last_write_time(host('C', "PK/GO.BAT"));
  go_bat(test::kGoBatHead + go_bat_block("BBB", 'C', "\\DOS") + go_bat_block("AAA", 'C', "\\LAST") + test::kGoBatTrailer);
  fs::last_write_time(host('C', "PK/GO.BAT"), made);
  EXPECT_EQ(interpreter_answer("AAA"), host('C', "LAST").string());
  EXPECT_EQ(jump_answer("AAA"), host('C', "LAST").string());
  EXPECT_EQ(interpreter_answer("bbb"), host('C', "DOS").string());
  EXPECT_EQ(jump_answer("bbb"), host('C', "DOS").string());
}

TEST_F(GoCommand, AGoBatChangedAfterItsIndexWasMadeAnswersAsTheNewFile) {
  go_bat(test::kGoBatHead + go_bat_block("OLDNAME", 'C', "\\DOS") + test::kGoBatTrailer);
  EXPECT_EQ(complete_labels(home(), "old", 10), std::vector<std::string>{"OLDNAME"});
  const auto made = fs::last_write_time(host('C', "PK/GO.BAT"));
  // The same size and the same modification time: only the inode and the
  // change time tell the files apart.
  go_bat(test::kGoBatHead + go_bat_block("NEWNAME", 'C', "\\LAST") + test::kGoBatTrailer);
  fs::last_write_time(host('C', "PK/GO.BAT"), made);
  EXPECT_EQ(complete_labels(home(), "old", 10), std::vector<std::string>{});
  EXPECT_EQ(complete_labels(home(), "NEW", 10), std::vector<std::string>{"NEWNAME"});
  EXPECT_EQ(jump_answer("NEWNAME"), interpreter_answer("NEWNAME"));
  EXPECT_EQ(jump_answer("OLDNAME"), std::nullopt);
}

TEST_F(GoCommand, CompletionOffersEachLabelOnceWithoutRegardToCase) {
  go_bat(test::kGoBatHead + go_bat_block("Memos", 'C', "\\WP51\\MEMOS") + go_bat_block("MEMOS", 'D', "\\WP51\\MEMOS") +
         go_bat_block("memo2", 'C', "\\DOS") + go_bat_block("DOS", 'C', "\\DOS") + go_bat_block("MY TOOLS", 'C', "\\MY TOOLS") +
         test::kGoBatTrailer);
  EXPECT_EQ(complete_labels(home(), "mem", 10), (std::vector<std::string>{"memo2", "Memos"}));
  EXPECT_EQ(complete_labels(home(), "", 10), (std::vector<std::string>{"DOS", "memo2", "Memos", "MY TOOLS"}));
  EXPECT_EQ(complete_labels(home(), "", 2), (std::vector<std::string>{"DOS", "memo2"}));
  EXPECT_EQ(complete_labels(home(), "my ", 10), std::vector<std::string>{"MY TOOLS"});
  EXPECT_EQ(complete_labels(home(), "x", 10), std::vector<std::string>{});
  std::ostringstream out;
  EXPECT_EQ(run_complete(home(), "d", out), 0);
  EXPECT_EQ(out.str(), "DOS\n");
}

// Completion through the index answers as completion read from GO.BAT
// itself, on generated files with duplicates and labels that differ in
// case, for prefixes and limits.
TEST_F(GoCommand, CompletionAfterASlashOffersTheLabelsBelowTheParents) {
  go_bat(test::go_bat_text(go_bat_block("PROJ", 'C', "\\PROJ") + go_bat_block("SRC", 'C', "\\PROJ\\SRC") +
                           go_bat_block("SERVER", 'C', "\\PROJ\\SERVER") +
                           go_bat_block("SCRIPTS", 'C', "\\OTHER\\SCRIPTS") +
                           go_bat_block("SAMPLE", 'D', "\\PROJ\\X\\SAMPLE")));
  using Words = std::vector<std::string>;
  EXPECT_EQ(complete_word(home(), "proj/s"), (Words{"proj/SAMPLE", "proj/SERVER", "proj/SRC"}));
  EXPECT_EQ(complete_word(home(), "Proj\\se"), (Words{"Proj\\SERVER"}));
  EXPECT_EQ(complete_word(home(), "other/s"), (Words{"other/SCRIPTS"}));
  EXPECT_EQ(complete_word(home(), "d:proj/s"), (Words{"d:proj/SAMPLE"}));
  EXPECT_EQ(complete_word(home(), "src/s"), Words{});
  EXPECT_EQ(complete_word(home(), "s"), (Words{"SAMPLE", "SCRIPTS", "SERVER", "SRC"}));
}

TEST_F(GoCommand, CompletionThroughTheIndexAnswersAsTheFileItself) {
  const std::vector<std::string> stems = {"Memos", "MEMOS", "memo", "Dir", "DIR", "dir", "a", "My Docs", "M\x81ller"};
  std::mt19937 random(14);
  for (int round = 0; round < 20; ++round) {
    std::string text(test::kGoBatHead);
    for (int i = 0; i < 300; ++i) {
      std::string label = stems[random() % stems.size()];
      for (auto d = random() % 3; d > 0; --d) label += static_cast<char>('0' + random() % 4);
      text += go_bat_block(label, 'C', "\\DOS");
    }
    go_bat(text + test::kGoBatTrailer);
    fs::remove(host('C', "PK/GO.IDX"));
    const dos::Dos pk(dos::DriveTable::parse("C=" + home()));
    const auto file = pk.open_read("C:\\GO.BAT");
    const auto index = gobat::LabelIndex::make(pk, "C:\\GO.BAT", file->descriptor());
    ASSERT_TRUE(index);
    for (const std::string prefix : {"", "m", "MEMO", "dir1", "my d", "m\x81", "x"}) {
      for (const std::size_t limit : {std::size_t{1}, std::size_t{5}, std::size_t{1000}}) {
        EXPECT_EQ(gobat::complete_label(index.get(), file->descriptor(), prefix, limit),
                  gobat::complete_label(nullptr, file->descriptor(), prefix, limit))
            << "prefix [" << prefix << "], limit " << limit;
      }
    }
  }
}

TEST_F(GoCommand, CompletionReadsEachOfferedLabelBackFromGoBat) {
  go_bat(test::kGoBatHead + go_bat_block("OLDNAME", 'C', "\\DOS") + go_bat_block("OTHER", 'C', "\\DOS") + test::kGoBatTrailer);
  make_index();
  // An index that names, at OLDNAME's line, a label that GO.BAT does not
  // carry there, under GO.BAT's own stamp.
  std::string index = read('C', "PK/GO.IDX");
  ASSERT_NE(index.find("OLDNAME\t"), std::string::npos);
  index.replace(index.find("OLDNAME\t"), 7, "OLDFAKE");
  put('C', "PK/GO.IDX", index);
  EXPECT_EQ(complete_labels(home(), "old", 10), std::vector<std::string>{"OLDNAME"});
  EXPECT_EQ(complete_labels(home(), "o", 10), (std::vector<std::string>{"OLDNAME", "OTHER"}));
}

TEST_F(GoCommand, CompletionReadsGoBatWhenNoIndexCanStandBesideIt) {
  go_bat(test::kGoBatHead + go_bat_block("Memos", 'C', "\\WP51\\MEMOS") + go_bat_block("MEMOS", 'D', "\\WP51\\MEMOS") +
         go_bat_block("DOS", 'C', "\\DOS") + test::kGoBatTrailer);
  fs::create_directory(host('C', "PK/GO.IDX"));
  EXPECT_EQ(complete_labels(home(), "", 10), (std::vector<std::string>{"DOS", "Memos"}));
  EXPECT_EQ(complete_labels(home(), "", 1), std::vector<std::string>{"DOS"});
  EXPECT_TRUE(fs::is_directory(host('C', "PK/GO.IDX")));
}

// A label longer than an index holds is found in GO.BAT itself, and not
// offered by completion.
TEST_F(GoCommand, ALabelTooLongForTheIndexIsFoundInGoBat) {
  const std::string long_label(gobat::kLongestIndexedLabel + 1, 'L');
  go_bat(test::kGoBatHead + go_bat_block("DOS", 'C', "\\DOS") + go_bat_block(long_label, 'C', "\\LAST") + test::kGoBatTrailer);
  make_index();
  EXPECT_EQ(jump_answer(long_label), host('C', "LAST").string());
  EXPECT_EQ(jump_answer(std::string(gobat::kLongestIndexedLabel + 1, 'l')), host('C', "LAST").string());
  EXPECT_EQ(complete_labels(home(), "L", 10), std::vector<std::string>{});
}

// A FIFO with no writer, or /dev/zero, in the place of GO.BAT or of its
// index: the jump, the syntax reminder and completion answer at once.
TEST_F(GoCommand, AFifoOrADeviceInPlaceOfGoBatOrItsIndexNeverWaits) {
  const std::string good = test::kGoBatHead + go_bat_block("DOS", 'C', "\\DOS") + test::kGoBatTrailer;
  struct Case {
    const char* file;
    bool fifo;  // else a link to /dev/zero
  };
  for (const Case c : {Case{"GO.BAT", true}, Case{"GO.BAT", false}, Case{"GO.IDX", true}, Case{"GO.IDX", false}}) {
    const std::string what = std::string(c.file) + (c.fifo ? " as a FIFO" : " as /dev/zero");
    go_bat(good);
    fs::remove(host('C', "PK/GO.IDX"));
    const fs::path place = host('C', std::string("PK/") + c.file);
    fs::remove(place);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", place);
    }
    ::alarm(20);  // a wait here ends the test run rather than holding it
    const bool bat_in_place = std::string(c.file) == "GO.IDX";
    const Jump jump = find_jump(home(), "dos", dos->drives());
    EXPECT_EQ(jump.outcome, bat_in_place ? Outcome::Found : Outcome::NoGoBat) << what;
    if (bat_in_place) {
      EXPECT_EQ(fs::path(jump.host_dir), host('C', "DOS")) << what;
    }
    std::ostringstream jumped, said;
    EXPECT_EQ(run_go({"dos"}, in_force(), jumped, said), bat_in_place ? 0 : 1) << what;
    EXPECT_EQ(syntax_reminder(home()).has_value(), bat_in_place) << what;
    EXPECT_EQ(complete_labels(home(), "d", 10), bat_in_place ? std::vector<std::string>{"DOS"} : std::vector<std::string>{})
        << what;
    std::ostringstream out;
    EXPECT_EQ(run_complete(home(), "", out), 0) << what;
    ::alarm(0);
    // What stood there stays: no index is put in its place.
    EXPECT_TRUE(fs::is_symlink(place) || fs::is_fifo(place)) << what;
    fs::remove(place);
  }
}

// The recorded drives are followed; the jump tells of a difference only
// when it moves the block's own drive, in one sentence.
TEST_F(GoCommand, FollowsTheRecordedDrivesAndSaysOnlyWhenTheBlocksDriveMoved) {
  go_bat(test::kGoBatHead + go_bat_block("MEMOS", 'D', "\\WP51\\MEMOS") + go_bat_block("DOS", 'C', "\\DOS") +
         test::kGoBatTrailer);
  gobat::write_drive_record(*dos, "C:\\PK\\PATHKITE.DRV");
  test::TempDir other;
  fs::create_directories(other.path() / "WP51/MEMOS");
  fs::create_directories(other.path() / "DOS");
  dos::DriveTable d_moved = dos->drives();
  d_moved.set('D', other.str());
  dos::DriveTable d_gone = dos::DriveTable::parse("C=" + c_root.str());
  dos::DriveTable e_added = dos->drives();
  e_added.set('E', other.str());
  const std::string memos_moved = "Drive D: stands for " + other.str() + " now, but stood for " + d_root.str() +
                                  " when GO.BAT was made, so go follows GO.BAT's drive D:.\n";
  const std::string memos_gone = "Drive D: is in no drive table now, but stood for " + d_root.str() +
                                 " when GO.BAT was made, so go follows GO.BAT's drive D:.\n";
  struct Case {
    const char* what;
    const dos::DriveTable& in_force;
    const char* name;
    std::string said;
  };
  const Case cases[] = {
      {"D: moved, a D: block", d_moved, "memos", memos_moved},
      {"D: moved, a C: block", d_moved, "dos", ""},
      {"D: gone, a D: block", d_gone, "memos", memos_gone},
      {"D: gone, a C: block", d_gone, "dos", ""},
      {"E: added", e_added, "memos", ""},
      {"the same table", dos->drives(), "memos", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Jump jump = find_jump(home(), c.name, c.in_force);
    EXPECT_EQ(jump.outcome, Outcome::Found);
    EXPECT_EQ(jump.drive_moved, !c.said.empty());
    std::ostringstream out, err;
    EXPECT_EQ(run_go({c.name}, c.in_force, out, err), 0);
    EXPECT_EQ(err.str(), c.said);
  }
  EXPECT_EQ(fs::path(find_jump(home(), "memos", d_moved).host_dir), host('D', "WP51/MEMOS"));
}

// A root that the record carries escaped reaches the terminal with its
// control bytes as \xNN: nothing of it moves the cursor or sets a title.
TEST_F(GoCommand, AMovedDrivesRootIsShownWithoutItsControlBytes) {
  go_bat(test::go_bat_text(go_bat_block("MEMOS", 'D', "\\WP51\\MEMOS")));
  fs::create_directories(fs::path(d_root.str() + "/\x1b]0;T\x07") / "WP51/MEMOS");
  put('C', "PK/PATHKITE.DRV", "; drives\r\nC=" + c_root.str() + "\r\nD=" + d_root.str() + "/\\x1B]0;T\\x07\r\n");
  std::ostringstream out, err;
  EXPECT_EQ(run_go({"memos"}, in_force(), out, err), 0);
  EXPECT_EQ(err.str(), "Drive D: stands for " + d_root.str() + " now, but stood for " + d_root.str() +
                           "/\\x1B]0;T\\x07 when GO.BAT was made, so go follows GO.BAT's drive D:.\n");
}

// A drive record that holds a NUL, a control byte or a relative root is
// damaged: nothing is printed for the shell to change to, and the line says
// what is wrong and what to do.
TEST_F(GoCommand, ADamagedDriveRecordLeadsNowhereAndSaysSo) {
  go_bat(test::kGoBatHead + go_bat_block("DOS", 'C', "\\DOS") + test::kGoBatTrailer);
  struct Case {
    std::string c_entry;
    const char* said;
  };
  const Case cases[] = {
      {c_root.str() + std::string("\0EVIL", 5), "the drive record holds a NUL"},
      {c_root.str() + "\x1b]0;EVIL\x07", "the drive record holds a control byte"},
      {"relative/dir", "the drive record holds a directory that is not absolute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    put('C', "PK/PATHKITE.DRV", "; drives\r\nC=" + c.c_entry + "\r\nD=" + d_root.str() + "\r\n");
    EXPECT_EQ(find_jump(home(), "dos", dos->drives()).outcome, Outcome::Damaged);
    std::ostringstream out, err;
    EXPECT_EQ(run_go({"dos"}, in_force(), out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "PATHKITE.DRV: " + std::string(c.said) + "; a new Create/Update brings it up to date\n");
  }
}

// Without a record beside GO.BAT (none could be written, or a directory or
// a FIFO stands in its place), the table in force is followed, and the jump
// says so in one line; a name that leads nowhere needs no drives and says
// nothing of them.
TEST_F(GoCommand, WithoutADriveRecordTheTableInForceIsFollowedAndSaidSo) {
  go_bat(test::kGoBatHead + go_bat_block("MEMOS", 'D', "\\WP51\\MEMOS") + test::kGoBatTrailer);
  test::TempDir other;
  fs::create_directories(other.path() / "WP51/MEMOS");
  dos::DriveTable moved = dos->drives();
  moved.set('D', other.str());
  const fs::path place = host('C', "PK/PATHKITE.DRV");
  const std::string said = "GO.BAT has no drive record (PATHKITE.DRV); following the drives in force\n";
  for (const std::string in_place : {"nothing", "a directory", "a FIFO"}) {
    fs::remove(place);
    if (in_place == "a directory") fs::create_directory(place);
    if (in_place == "a FIFO") {
      ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
    }
    ::alarm(20);  // a wait here ends the test run rather than holding it
    const Jump jump = find_jump(home(), "memos", moved);
    EXPECT_EQ(jump.outcome, Outcome::Found) << in_place;
    EXPECT_TRUE(jump.no_record) << in_place;
    EXPECT_EQ(fs::path(jump.host_dir), other.path() / "WP51/MEMOS") << in_place;
    std::ostringstream out, err;
    EXPECT_EQ(run_go({"memos"}, moved, out, err), 0) << in_place;
    EXPECT_EQ(err.str(), said) << in_place;
    std::ostringstream none_out, none_err;
    EXPECT_EQ(run_go({"nosuch"}, moved, none_out, none_err), 1) << in_place;
    EXPECT_EQ(none_err.str(), "Label not found\n") << in_place;
    ::alarm(0);
    EXPECT_EQ(fs::exists(place), in_place != "nothing") << "what stands there stays: " << in_place;
  }
}

TEST_F(GoCommand, ADirectoryThatIsGoneIsNamed) {
  go_bat(test::kGoBatHead + go_bat_block("OLD", 'C', "\\WP51\\OLD") + go_bat_block("FLOPPY", 'E', "\\") + test::kGoBatTrailer);
  const Jump gone = find_jump(home(), "old", dos->drives());
  EXPECT_EQ(gone.outcome, Outcome::Gone);
  EXPECT_EQ(gone.dos_dir, "C:\\WP51\\OLD");
  EXPECT_EQ(fs::path(gone.host_dir), host('C', "WP51/OLD"));
  EXPECT_EQ(find_jump(home(), "floppy", dos->drives()).outcome, Outcome::Gone);
  std::ostringstream out, err;
  EXPECT_EQ(run_go({"old"}, in_force(), out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("C:\\WP51\\OLD"), std::string::npos);
  EXPECT_NE(err.str().find("Create/Update"), std::string::npos);
}

// A forged GO.BAT may name a directory with bytes that act on a terminal:
// the line that says it is gone shows them as \xNN.
TEST_F(GoCommand, AGoneDirectoryIsNamedWithoutBytesThatActOnTheTerminal) {
  go_bat(test::kGoBatHead + go_bat_block("EVIL", 'C', "\\X\x1b]0;T\x07\\OLD") + test::kGoBatTrailer);
  std::ostringstream out, err;
  EXPECT_EQ(run_go({"evil"}, in_force(), out, err), 1);
  EXPECT_EQ(err.str().find_first_of("\x1b\x07"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("C:\\X\\x1B]0;T\\x07\\OLD"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("no longer exists"), std::string::npos) << err.str();
}

TEST_F(GoCommand, PrintsTheDirectoryOrSaysTheLabelIsNotFound) {
  go_bat(test::kGoBatHead + go_bat_block("DOS", 'C', "\\DOS") + test::kGoBatTrailer);
  gobat::write_drive_record(*dos, "C:\\PK\\PATHKITE.DRV");
  std::ostringstream out, err;
  EXPECT_EQ(run_go({"dos"}, in_force(), out, err), 0);
  EXPECT_EQ(out.str(), host('C', "DOS").string() + "/");
  EXPECT_EQ(err.str(), "");
  // One name a call: a second word is a usage error that goes nowhere.
  std::ostringstream two_out, two_err;
  EXPECT_EQ(run_go({"dos", "ignored"}, in_force(), two_out, two_err), 2);
  EXPECT_EQ(two_out.str(), "");
  EXPECT_NE(two_err.str().find("one name"), std::string::npos) << two_err.str();
  std::ostringstream out2, err2;
  for (const std::string hostile : {"$(touch x)", "; ls", "*", "-x", "", "END"}) {
    EXPECT_EQ(run_go({hostile}, in_force(), out2, err2), 1) << hostile;
  }
  EXPECT_EQ(out2.str(), "");
  EXPECT_NE(err2.str().find("Label not found\n"), std::string::npos);
}

TEST_F(GoCommand, AloneItPrintsTheSyntaxReminderOfGoBat) {
  go_bat(test::kGoBatHead + go_bat_block("DOS", 'C', "\\DOS") + test::kGoBatTrailer);
  std::ostringstream out, err;
  EXPECT_EQ(run_go({}, in_force(), out, err), 0);
  EXPECT_EQ(out.str(), "\nSYNTAX: GO directory\n\n");
  fs::remove(host('C', "PK/GO.BAT"));
  EXPECT_EQ(run_go({}, in_force(), out, err), 1);
  EXPECT_EQ(find_jump(home(), "DOS", dos->drives()).outcome, Outcome::NoGoBat);
}

}  // namespace
}  // namespace pk::jump
