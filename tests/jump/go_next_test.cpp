// go's order over a table of GO.BAT files: go NAME again and again, each
// time from where the last one led, goes through the blocks of that name
// (and parents) in GO.BAT's order, skipped directories last, passing over
// the directories that have gone, and back to the first; checked against
// a reading of the blocks one after another as the table lists them.

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos_fixture.h"
#include "gobat/label_index.h"
#include "jump/go_command.h"
#include "jump/indexed_jump.h"
#include "support/go_bat_text.h"
#include "text/cp437.h"

namespace pk::jump {
namespace {

using test::dosfix::DosDrives;
namespace fs = std::filesystem;

// A block of GO.BAT (label and path in CP437), and whether its directory
// is there.
struct Row {
  std::string label;
  char drive;
  std::string path;  // "\PROJ\SRC"
  bool there = true;
};

// A query and what it means, worked out by hand: the label, the parents
// above it, the drive.
struct Query {
  std::string word;  // UTF-8, as typed
  std::string label;
  std::vector<std::string> parents;
  char drive = 0;
};

struct Case {
  std::string what;
  std::vector<Row> rows;
  std::vector<Query> queries;
};

// Upper case as the table needs it: ASCII, and u with diaeresis.
std::string upper(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '\x81') c = '\x9a';
    out.push_back(c);
  }
  return out;
}

std::vector<std::string> names_of(std::string_view path) {
  std::vector<std::string> names;
  std::string name;
  for (const char c : path.substr(1)) {
    if (c == '\\') {
      names.push_back(name);
      name.clear();
    } else {
      name.push_back(c);
    }
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

bool parents_above(const std::vector<std::string>& parents, const std::vector<std::string>& names) {
  std::size_t wanted = 0;
  for (std::size_t i = 0; i + 1 < names.size() && wanted < parents.size(); ++i) {
    if (upper(names[i]) == upper(parents[wanted])) ++wanted;
  }
  return wanted == parents.size();
}

bool below_skipped(const std::vector<std::string>& names) {
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    for (const char* skipped : {".git", "node_modules", "__pycache__", ".venv", "site-packages"}) {
      if (upper(names[i]) == upper(skipped)) return true;
    }
  }
  return false;
}

// The rows that the query matches, read one after another: those below no
// skipped directory first, then the others.
std::vector<Row> reference_order(const std::vector<Row>& rows, const Query& q) {
  std::vector<Row> first, last;
  for (const Row& row : rows) {
    if (upper(row.label) != upper(q.label) || (q.drive != 0 && row.drive != q.drive)) continue;
    const auto names = names_of(row.path);
    if (!parents_above(q.parents, names)) continue;
    (below_skipped(names) ? last : first).push_back(row);
  }
  first.insert(first.end(), last.begin(), last.end());
  return first;
}

class GoNext : public ::testing::Test, public DosDrives {
 public:
  std::string home() const { return host('C', "PK").string(); }
  fs::path index_file() const { return host('C', "PK/GO.IDX"); }
  std::optional<dos::DriveTable> drives() const {
    return dos::DriveTable::parse("C=" + c_root.str() + ";D=" + d_root.str());
  }
  fs::path host_of(const Row& row) const {
    std::string relative = text::cp437_to_utf8(row.path.substr(1));
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return host(row.drive, relative);
  }
  static std::string normal(const std::string& dir) {
    std::string text = fs::path(dir).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  }

  void lay_out(const Case& c) {
    fs::remove_all(c_root.path());
    fs::remove_all(d_root.path());
    fs::create_directories(host('C', "PK"));
    fs::create_directories(host('D'));
    std::string blocks;
    for (const Row& row : c.rows) {
      blocks += test::go_bat_block(row.label, row.drive, row.path);
      if (row.there) fs::create_directories(host_of(row));
    }
    put('C', "PK/GO.BAT", test::go_bat_text(blocks));
  }

  // What go WORD says on standard error when it finds no such name: status
  // 1 and nothing on standard output.
  std::string said_not_found(const std::string& word) const {
    GoCall call;
    call.home_dir = home();
    call.in_force = drives();
    call.words = {word};
    std::ostringstream out, err;
    EXPECT_EQ(run_jump(call, out, err), 1) << word;
    EXPECT_EQ(out.str(), "") << word;
    return err.str();
  }

  Jump go(const Query& q, const std::optional<std::string>& here) const {
    return find_jump(home(), GoQuery{text::utf8_to_cp437_lenient(q.word), here, SkipList::standard()}, drives());
  }

  // go WORD from outside every block, then again from where each led,
  // twice round.
  void expect_rounds(const Case& c, const Query& q) {
    const std::vector<Row> order = reference_order(c.rows, q);
    std::vector<std::size_t> reachable;
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i].there) reachable.push_back(i);
    }
    std::optional<std::string> here = host('C', "PK").string();
    if (reachable.empty()) {
      const Jump jump = go(q, here);
      EXPECT_EQ(jump.outcome, order.empty() ? Outcome::LabelNotFound : Outcome::Gone) << c.what << ": " << q.word;
      return;
    }
    for (std::size_t step = 0; step < 2 * reachable.size(); ++step) {
      const Row& wanted = order[reachable[step % reachable.size()]];
      const Jump jump = go(q, here);
      ASSERT_EQ(jump.outcome, Outcome::Found) << c.what << ": " << q.word << " step " << step;
      EXPECT_EQ(normal(jump.host_dir), normal(host_of(wanted).string()))
          << c.what << ": " << q.word << " step " << step;
      EXPECT_EQ(jump.place, reachable[step % reachable.size()] + 1) << c.what << ": " << q.word;
      EXPECT_EQ(jump.count, order.size()) << c.what << ": " << q.word;
      here = jump.host_dir;
    }
    // Below a block, deep down, the next one after it comes.
    const fs::path deep = host_of(order[reachable.front()]) / "deeper" / "still";
    fs::create_directories(deep);
    const Jump below = go(q, deep.string());
    ASSERT_EQ(below.outcome, Outcome::Found) << c.what << ": " << q.word;
    const Row& next = order[reachable[1 % reachable.size()]];
    EXPECT_EQ(normal(below.host_dir), normal(host_of(next).string())) << c.what << ": " << q.word << " from below";
  }
};

const std::vector<Case> kCases = {
    {"duplicates across drives",
     {{"SRC", 'C', "\\A\\SRC"}, {"SRC", 'D', "\\B\\SRC"}, {"SRC", 'C', "\\C\\SRC"}, {"DOS", 'C', "\\DOS"}},
     {{"src", "SRC", {}, 0},
      {"D:src", "SRC", {}, 'D'},
      {"c:SRC", "SRC", {}, 'C'},
      {"dos", "DOS", {}, 0},
      {"d:/dos", "DOS", {}, 'D'}}},
    {"labels that differ in case only",
     {{"Work", 'C', "\\Work"}, {"WORK", 'D', "\\WORK"}, {"work", 'C', "\\x\\work"}},
     {{"work", "WORK", {}, 0}, {"WORK", "WORK", {}, 0}, {"x/Work", "WORK", {"x"}, 0}}},
    {"nested directories of the same name",
     {{"SRC", 'C', "\\SRC"}, {"LIB", 'C', "\\SRC\\LIB"}, {"SRC", 'C', "\\SRC\\LIB\\SRC"}, {"SRC", 'C', "\\SRC\\SRC"}},
     {{"src", "SRC", {}, 0}, {"src/src", "SRC", {"SRC"}, 0}, {"lib/src", "SRC", {"LIB"}, 0}}},
    {"blocks whose directories are gone",
     {{"SRC", 'C', "\\A\\SRC", false},
      {"SRC", 'C', "\\B\\SRC"},
      {"SRC", 'C', "\\C\\SRC", false},
      {"OLD", 'C', "\\OLD", false},
      {"OLD", 'D', "\\OLD", false}},
     {{"src", "SRC", {}, 0}, {"old", "OLD", {}, 0}}},
    {"a label outside ASCII",
     {{"M\x81ller", 'C', "\\M\x81ller"}, {"M\x9aLLER", 'D', "\\M\x9aLLER"}, {"M\x81LLER", 'C', "\\x\\M\x81LLER"}},
     {{"m\xc3\xbcller", "M\x81LLER", {}, 0},
      {"M\xc3\x9cLLER", "M\x81LLER", {}, 0},
      {"X/M\xc3\x9cller", "M\x81LLER", {"X"}, 0}}},
    {"parents, adjacent or not, with either separator",
     {{"SRC", 'C', "\\PROJ\\SRC"},
      {"SRC", 'C', "\\PROJ\\SERVER\\SRC"},
      {"SRC", 'C', "\\OTHER\\SRC"},
      {"SRC", 'D', "\\PROJ\\X\\SRC"},
      {"SRC", 'C', "\\SRC"},
      {"PROJ", 'C', "\\PROJ"}},
     {{"proj/src", "SRC", {"PROJ"}, 0},
      {"proj\\server\\src", "SRC", {"PROJ", "SERVER"}, 0},
      {"server/src", "SRC", {"SERVER"}, 0},
      {"D:/proj/src", "SRC", {"PROJ"}, 'D'},
      {"proj//src", "SRC", {"PROJ"}, 0},
      {"other/proj/src", "SRC", {"OTHER", "PROJ"}, 0},
      {"src/proj", "PROJ", {"SRC"}, 0},
      {"proj/proj", "PROJ", {"PROJ"}, 0}}},
    {"skipped directories last, hidden ones not skipped",
     {{"SRC", 'C', "\\P\\node_modules\\a\\SRC"},
      {"SRC", 'C', "\\Q\\SRC"},
      {"SRC", 'C', "\\.GIT\\SRC"},
      {"SRC", 'C', "\\.config\\SRC"},
      {"node_modules", 'C', "\\P\\node_modules"},
      {"node_modules", 'C', "\\P\\node_modules\\b\\node_modules"}},
     {{"src", "SRC", {}, 0}, {"node_modules", "NODE_MODULES", {}, 0}, {"p/src", "SRC", {"P"}, 0}}},
};

TEST_F(GoNext, GoesRoundTheBlocksOfANameInGoOrder) {
  for (const Case& c : kCases) {
    lay_out(c);
    for (const Query& q : c.queries) expect_rounds(c, q);
    // Through GO.BAT's own index, the same.
    const dos::Dos pk(dos::DriveTable::parse("C=" + home()));
    ASSERT_TRUE(gobat::LabelIndex::make(pk, "C:\\GO.BAT", pk.open_read("C:\\GO.BAT")->descriptor())) << c.what;
    for (const Query& q : c.queries) expect_rounds(c, q);
  }
}

TEST_F(GoNext, SaysWhichOfHowManyAndWhatWasPassedOver) {
  const Case c{"", {{"SRC", 'C', "\\A\\SRC", false}, {"SRC", 'C', "\\B\\SRC"}, {"SRC", 'C', "\\C\\SRC"}}, {}};
  lay_out(c);
  GoCall call;
  call.home_dir = home();
  call.in_force = drives();
  call.command = "j";
  call.words = {"src"};
  std::ostringstream out, err;
  EXPECT_EQ(run_jump(call, out, err), 0);
  EXPECT_EQ(out.str(), host('C', "B/SRC").string() + "/");
  EXPECT_NE(err.str().find("C:\\A\\SRC no longer exists; passed over for the next\n"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("src: 2 of 3; j src again for the next, j -i src to choose\n"), std::string::npos)
      << err.str();
}

// GO.IDX's bytes, and its layout as the tests spell it out: a first line
// "PATHKITE label index 4 STAMP... LABELS TOTAL", the label lines (LABELS
// bytes), then the block section: "PATHKITE blocks RECORDS GROUPS SKIP",
// the skip text, the group lines and the records.
std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put_bytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

struct IndexParts {
  std::string stamp;  // the first line up to its two lengths
  std::string labels;
  std::string blocks;
};

IndexParts parts_of(const std::string& index) {
  const auto feed = index.find('\n');
  const std::string first = index.substr(0, feed);
  const auto total_at = first.rfind(' ');
  const auto labels_at = first.rfind(' ', total_at - 1);
  const std::size_t labels = std::stoul(first.substr(labels_at + 1, total_at - labels_at - 1));
  return {first.substr(0, labels_at + 1), index.substr(feed + 1, labels), index.substr(feed + 1 + labels)};
}

std::string index_of(const IndexParts& parts) {
  return parts.stamp + std::to_string(parts.labels.size()) + " " +
         std::to_string(parts.labels.size() + parts.blocks.size()) + "\n" + parts.labels + parts.blocks;
}

// The records of the block section, past its head, skip text and group
// lines, each byte changed.
std::string damaged(std::string blocks) {
  std::istringstream head(blocks.substr(std::string("PATHKITE blocks ").size()));
  std::size_t records = 0, groups = 0, skip = 0;
  head >> records >> groups >> skip;
  for (std::size_t at = blocks.find('\n') + 1 + skip + groups; at < blocks.size(); ++at) blocks[at] ^= 0x5a;
  return blocks;
}

// Forks of this process, counted from the moment the test asks.
std::atomic<int> g_forks{0};

void count_forks() {
  static const bool counting = ::pthread_atfork(nullptr, [] { ++g_forks; }, nullptr) == 0;
  ASSERT_TRUE(counting);
}

// A deleted project leaves many blocks of a name behind: they are looked
// at in one child, not one each.
TEST_F(GoNext, ManyGoneBlocksAreLookedAtInOneChild) {
  count_forks();
  Case c;
  for (int k = 0; k < 300; ++k) c.rows.push_back({"SRC", 'C', "\\OLD\\P" + std::to_string(k) + "\\SRC", false});
  c.rows.push_back({"SRC", 'C', "\\NEW\\SRC"});
  lay_out(c);
  GoCall call;
  call.home_dir = home();
  call.in_force = drives();
  call.words = {"src"};
  std::ostringstream out, err;
  const int before = g_forks;
  EXPECT_EQ(run_jump(call, out, err), 0);
  EXPECT_EQ(g_forks - before, 1);
  EXPECT_EQ(out.str(), host('C', "NEW/SRC").string() + "/");
  EXPECT_EQ(err.str(),
            "GO.BAT has no drive record (PATHKITE.DRV); following the drives in force\n"
            "C:\\OLD\\P0\\SRC no longer exists, nor do 299 more; passed over for the next\n"
            "src: 301 of 301; go src again for the next, go -i src to choose\n");
  // Every one gone: still one child, and the first is named.
  fs::remove_all(host('C', "NEW"));
  const int again = g_forks;
  const Jump gone = go({"src", "SRC", {}, 0}, std::nullopt);
  EXPECT_EQ(g_forks - again, 1);
  EXPECT_EQ(gone.outcome, Outcome::Gone);
  EXPECT_EQ(gone.dos_dir, "C:\\OLD\\P0\\SRC");
}

TEST_F(GoNext, OneNameACallAndOptionsOnlyBeforeIt) {
  lay_out({"", {{"-I", 'C', "\\-I"}, {"DOS", 'C', "\\DOS"}}, {}});
  struct Said {
    std::vector<std::string> words;
    int status;
    std::string out;  // what reaches standard output
  };
  const std::vector<Said> table = {
      {{"My", "Docs"}, 2, ""},
      {{"build", "./..."}, 2, ""},
      {{"--", "-i"}, 0, host('C', "-I").string() + "/"},
      {{"--", "dos", "x"}, 2, ""},
      {{"--"}, 2, ""},
      {{"-x"}, 1, ""},
      {{"/"}, 1, ""},
      {{".."}, 1, ""},
      {{"a//b"}, 1, ""},
      {{"$(touch PWNED)"}, 1, ""},
  };
  for (const Said& said : table) {
    GoCall call;
    call.home_dir = home();
    call.in_force = drives();
    call.words = said.words;
    std::ostringstream out, err;
    EXPECT_EQ(run_jump(call, out, err), said.status) << said.words.front();
    EXPECT_EQ(out.str(), said.out) << said.words.front();
  }
  GoCall help;
  help.home_dir = home();
  help.command = "j";
  for (const char* word : {"-h", "--help"}) {
    help.words = {word};
    std::ostringstream out, err;
    EXPECT_EQ(run_jump(help, out, err), 0);
    EXPECT_NE(out.str().find("j -- -NAME"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("j -i [TEXT]"), std::string::npos) << out.str();
  }
  EXPECT_FALSE(fs::exists(host('C', "PK/PWNED")));
}

// What stands beside GO.BAT as GO.IDX, made by the test from the index as
// the program makes it. Whatever it is, go's answers are GO.BAT's.
struct IndexKind {
  std::string what;
  std::function<void(GoNext&, const Case&)> make;
};

void make_index(const GoNext& test, const std::optional<std::string>& skip = std::nullopt) {
  if (skip) ::setenv("PATHKITE_SKIP", skip->c_str(), 1);
  const dos::Dos pk(dos::DriveTable::parse("C=" + test.home()));
  const bool made = gobat::LabelIndex::make(pk, "C:\\GO.BAT", pk.open_read("C:\\GO.BAT")->descriptor()) != nullptr;
  if (skip) ::unsetenv("PATHKITE_SKIP");
  ASSERT_TRUE(made);
}

// Not on a terminal a name that no block carries is "Label not found" and
// status 1, with at most five labels that start with it (first) or hold it,
// also when the label is there under other parents: GO.BAT's labels,
// whether an index stands beside it or not.
TEST_F(GoNext, ANameNotFoundNamesAtMostFiveLabelsLikeIt) {
  const Case c{"",
               {{"MYSRC", 'C', "\\MYSRC"},
                {"SRC2", 'C', "\\SRC2"},
                {"A.SRC", 'C', "\\A.SRC"},
                {"src2", 'D', "\\src2"},
                {"SRCLIB", 'C', "\\SRCLIB"},
                {"XSRC", 'C', "\\XSRC"},
                {"BSRCB", 'C', "\\BSRCB"},
                {"DOS", 'C', "\\DOS"},
                {"LIB", 'C', "\\SRCLIB\\LIB"}},
               {}};
  lay_out(c);
  struct Said {
    std::string word;
    std::string err;
  };
  const std::vector<Said> table = {
      {"sr", "Label not found\nLabels like it:\n  SRC2\n  SRCLIB\n  MYSRC\n  A.SRC\n  XSRC\n"},
      {"proj/srcl", "Label not found\nLabels like it:\n  SRCLIB\n"},
      {"x/lib", "Label not found\nLabels like it:\n  SRCLIB\n"},
      {"zzz", "Label not found\n"},
      {"os", "Label not found\nLabels like it:\n  DOS\n"},
  };
  const auto expect_said = [&](const char* index) {
    for (const Said& said : table) {
      const std::string err = said_not_found(said.word);
      EXPECT_NE(err.find(said.err), std::string::npos) << index << ", " << said.word << ":\n" << err;
    }
  };
  expect_said("no index");
  make_index(*this);
  ASSERT_TRUE(fs::exists(host('C', "PK/GO.IDX")));
  expect_said("index");
}

// The index of `other`'s GO.BAT beside that of c, with the stamp of c's.
void made_for_another(GoNext& t, const Case& c, const Case& other) {
  t.lay_out(other);
  make_index(t);
  const std::string made = file_bytes(t.index_file());
  t.lay_out(c);
  make_index(t);
  IndexParts parts = parts_of(made);
  parts.stamp = parts_of(file_bytes(t.index_file())).stamp;
  put_bytes(t.index_file(), index_of(parts));
}

const std::vector<IndexKind> kIndexKinds = {
    {"with its block section", [](GoNext& t, const Case&) { make_index(t); }},
    {"without its block section",
     [](GoNext& t, const Case&) {
       make_index(t);
       IndexParts parts = parts_of(file_bytes(t.index_file()));
       parts.blocks.clear();
       put_bytes(t.index_file(), index_of(parts));
     }},
    {"with its block records damaged",
     [](GoNext& t, const Case&) {
       make_index(t);
       IndexParts parts = parts_of(file_bytes(t.index_file()));
       parts.blocks = damaged(parts.blocks);
       put_bytes(t.index_file(), index_of(parts));
     }},
    {"made under another skip list", [](GoNext& t, const Case&) { make_index(t, std::string(".config:Q")); }},
    {"made under a skip list of nothing", [](GoNext& t, const Case&) { make_index(t, std::string()); }},
    {"made for GO.BAT before it was written again",
     [](GoNext& t, const Case& c) {
       make_index(t);
       const std::string stale = file_bytes(t.index_file());
       t.lay_out(c);
       put_bytes(t.index_file(), stale);
     }},
    {"of another GO.BAT (its blocks the other way round), stamped as this one's",
     [](GoNext& t, const Case& c) {
       Case reversed = c;
       std::reverse(reversed.rows.begin(), reversed.rows.end());
       made_for_another(t, c, reversed);
     }},
    {"of another GO.BAT (each label's blocks the other way round in their places), stamped as this one's",
     [](GoNext& t, const Case& c) {
       Case swapped = c;
       for (std::size_t i = 0; i < c.rows.size(); ++i) {
         std::vector<std::size_t> alike;
         for (std::size_t j = 0; j < c.rows.size(); ++j) {
           if (upper(c.rows[j].label) == upper(c.rows[i].label)) alike.push_back(j);
         }
         const auto at = std::find(alike.begin(), alike.end(), i) - alike.begin();
         swapped.rows[i] = c.rows[alike[alike.size() - 1 - static_cast<std::size_t>(at)]];
       }
       made_for_another(t, c, swapped);
     }},
    {"of the layout before the block section",
     [](GoNext& t, const Case&) {
       make_index(t);
       IndexParts parts = parts_of(file_bytes(t.index_file()));
       std::string stamp = parts.stamp;
       stamp.replace(stamp.find(" 4 "), 3, " 3 ");
       put_bytes(t.index_file(), stamp + std::to_string(parts.labels.size()) + "\n" + parts.labels);
     }},
};

TEST_F(GoNext, GoesRoundAlikeWhateverIndexStandsBesideGoBat) {
  for (const Case& c : kCases) {
    for (const IndexKind& kind : kIndexKinds) {
      lay_out(c);
      kind.make(*this, c);
      SCOPED_TRACE(c.what + ", an index " + kind.what);
      for (const Query& q : c.queries) expect_rounds(c, q);
    }
  }
}

// With the block section, a bare name is answered from the index and the
// blocks it names alone: the first in go's order from outside every block,
// and from each block's directory (or below it) the one after it.
TEST_F(GoNext, TheBlockSectionAloneAnswersABareName) {
  for (const Case& c : kCases) {
    lay_out(c);
    make_index(*this);
    const dos::Dos pk(dos::DriveTable::parse("C=" + home()));
    const auto go_bat = pk.open_read("C:\\GO.BAT");
    const auto index = gobat::LabelIndex::open(pk, "C:\\GO.BAT", go_bat->descriptor());
    ASSERT_TRUE(index) << c.what;
    for (const Query& q : c.queries) {
      if (q.drive != 0 || !q.parents.empty()) continue;
      const std::vector<Row> order = reference_order(c.rows, q);
      const GoName name = parse_go_name(text::utf8_to_cp437_lenient(q.word));
      for (std::size_t k = 0; k <= order.size(); ++k) {
        // k == order.size(): outside every block.
        std::optional<Standing> here;
        if (k < order.size()) here = Standing{order[k].drive, order[k].path + (k % 2 == 0 ? "" : "\\deeper")};
        const auto jump = indexed_jump(index.get(), go_bat->descriptor(), name, SkipList::standard(), here);
        ASSERT_TRUE(jump) << c.what << ": " << q.word << " from " << k;
        const std::size_t wanted = k < order.size() ? (k + 1) % order.size() : 0;
        EXPECT_EQ(jump->place, wanted) << c.what << ": " << q.word << " from " << k;
        EXPECT_EQ(jump->count, order.size()) << c.what << ": " << q.word;
        EXPECT_EQ(jump->block.drive, order[wanted].drive) << c.what << ": " << q.word << " from " << k;
        EXPECT_EQ(jump->block.directory, order[wanted].path) << c.what << ": " << q.word << " from " << k;
      }
    }
  }
}

// A label whose label lines do not all start blocks as Create/Update writes
// them, with a plain directory ending in the label, is left to GO.BAT's
// lines; the others are still answered from the index.
TEST_F(GoNext, ALabelWithABlockOfAnotherFormIsLeftToGoBat) {
  const std::vector<std::pair<std::string, std::string>> others = {
      {"a blank after the label", ":SRC \r\nC:\r\nCD \\X\\SRC\r\nGOTO END\r\n"},
      {"a directory that does not end in the label", ":SRC\r\nC:\r\nCD \\X\\LIB\r\nGOTO END\r\n"},
      {"a directory that goes up", ":SRC\r\nC:\r\nCD \\X\\..\\SRC\r\nGOTO END\r\n"},
      {"a quoted directory", ":SRC\r\nC:\r\nCD \"\\X\\SRC\"\r\nGOTO END\r\n"},
      {"a line feed alone", ":SRC\nC:\r\nCD \\X\\SRC\r\nGOTO END\r\n"},
      {"no drive line", ":SRC\r\nCD \\X\\SRC\r\nGOTO END\r\n"},
  };
  for (const auto& [what, block] : others) {
    fs::create_directories(host('C', "PK"));
    fs::create_directories(host('C', "A/SRC"));
    fs::create_directories(host('C', "X/SRC"));
    put('C', "PK/GO.BAT",
        test::go_bat_text(test::go_bat_block("SRC", 'C', "\\A\\SRC") + block + test::go_bat_block("DOS", 'C', "\\DOS")));
    make_index(*this);
    const dos::Dos pk(dos::DriveTable::parse("C=" + home()));
    const auto go_bat = pk.open_read("C:\\GO.BAT");
    const auto index = gobat::LabelIndex::open(pk, "C:\\GO.BAT", go_bat->descriptor());
    ASSERT_TRUE(index) << what;
    EXPECT_FALSE(indexed_jump(index.get(), go_bat->descriptor(), parse_go_name("src"), SkipList::standard(), {}))
        << what;
    EXPECT_TRUE(indexed_jump(index.get(), go_bat->descriptor(), parse_go_name("dos"), SkipList::standard(), {}))
        << what;
    // go itself reads GO.BAT's blocks for it: the first is \A\SRC.
    const Jump jump = go({"src", "SRC", {}, 0}, std::nullopt);
    ASSERT_EQ(jump.outcome, Outcome::Found) << what;
    EXPECT_EQ(normal(jump.host_dir), normal(host('C', "A/SRC").string())) << what;
  }
}


// Generated GO.BAT files: go NAME from many places answers alike through
// the block section and through GO.BAT's blocks (the index without it).
TEST_F(GoNext, AnswersAlikeWithAndWithoutTheBlockSectionOnGeneratedFiles) {
  const std::vector<std::string> names = {"src", "SRC", "lib", "node_modules", ".git", "M\x81ller", "M\x9aLLER"};
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    Case c;
    c.rows = {{"\\", 'C', "\\"}, {"\\", 'D', "\\"}};
    for (int k = 0; k < 60; ++k) {
      std::string path;
      const int depth = 1 + static_cast<int>(random() % 4);
      for (int d = 0; d < depth; ++d) path += "\\" + names[random() % names.size()];
      const std::string label = path.substr(path.rfind('\\') + 1);
      c.rows.push_back({label, random() % 3 == 0 ? 'D' : 'C', path});
    }
    lay_out(c);
    const auto answers = [&](const std::string& word) {
      std::vector<std::string> said;
      std::vector<std::optional<std::string>> places = {std::nullopt, home()};
      for (const Row& row : c.rows) places.push_back((host_of(row) / "below").string());
      for (const Row& row : c.rows) places.push_back(host_of(row).string());
      for (const auto& here : places) {
        const Jump jump = go({word, "", {}, 0}, here);
        said.push_back(std::to_string(static_cast<int>(jump.outcome)) + " " + jump.host_dir + " " +
                       std::to_string(jump.place) + "/" + std::to_string(jump.count));
      }
      return said;
    };
    for (const Row& row : c.rows) fs::create_directories(host_of(row) / "below");
    make_index(*this);
    IndexParts parts = parts_of(file_bytes(index_file()));
    const std::string with_section = file_bytes(index_file());
    parts.blocks.clear();
    const std::string without_section = index_of(parts);
    for (const std::string word : {"src", "lib", "node_modules", ".git", "m\xc3\xbcller", "/"}) {
      put_bytes(index_file(), with_section);
      const auto fast = answers(word);
      put_bytes(index_file(), without_section);
      EXPECT_EQ(fast, answers(word)) << "seed " << seed << ", " << word;
    }
  }
}

}  // namespace
}  // namespace pk::jump
