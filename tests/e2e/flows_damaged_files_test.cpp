// Damaged input met by the whole program: settings files that break every
// rule (the notice, then a program that goes on and shows what it read),
// and scanner output of every shape and size (GO.BAT from what is a
// directory item, in bounded memory).

#include <string>

#include "e2e/flows_support.h"

namespace pk::e2e::flows {
namespace {

struct DamagedCase {
  const char* name;
  std::string bytes;
  std::string choice_shown;  // row 11, column 48 of the setup menu
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

const DamagedCase kDamaged[] = {
    {"Empty", "", "[none]"},
    {"Truncated", "LD\r\nT:\\BI", "LD"},
    {"LowerCase", "ld\r\nT:\\BIN\r\nD\r\n", "ld"},
    {"LineFeedsOnly", "LD\nT:\\BIN\nD\n", "LDT:\\BIND"},
    // Control codes and an escape sequence in the first field, NUL in the
    // second: drawn as glyphs, never sent to the terminal as they are.
    {"Binary", std::string("\x01\xfe\x7f\x1b[2J\x07,\xff\0\x1a", 12), "\x01\xfe\x7f\x1b[2J\x07"},
    {"CtrlZFirst", "\x1aLD\r\nT:\\BIN\r\nD\r\n", "[none]"},
};

class DamagedSettings : public ::testing::TestWithParam<DamagedCase> {};

// The notice, then a working program that shows what it read, draws every
// byte as a glyph, and leaves the file as it was.
TEST_P(DamagedSettings, ShowTheNoticeAndTheProgramGoesOn) {
  World world;
  world.save_settings(GetParam().bytes);
  auto session = world.start();
  PtySession& s = *session;
  ASSERT_TRUE(shows(s, 8, 32, "IMPORTANT NOTICE"));
  ASSERT_TRUE(shows(s, 20, 27, "Press any key to continue."));
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));
  s.send("2");
  ASSERT_TRUE(shows(s, 7, 27, "SETUP / CONFIGURATION MENU"));
  s.settle();
  const std::string& choice = GetParam().choice_shown;
  EXPECT_TRUE(has_text(s, 11, 48, choice, kBlue, kCyan)) << s.screen_text();
  // Nothing more: the panel's fill follows.
  EXPECT_TRUE(has_text(s, 11, 48 + static_cast<int>(choice.size()), "\xdb", kCyan, kBlue));
  EXPECT_TRUE(has_text(s, 13, 25, " 1  Norton Utilities LD Command ", kYellow, kRed))
      << s.screen_text();
  // Setup chosen and left through a failed verification: nothing saved.
  s.send("1");
  ASSERT_TRUE(shows(s, 15, 15, "TYPE HERE =\x10"));
  s.send("t:\\none\r");
  ASSERT_TRUE(shows(s, 15, 27, "ERROR: Path/File not found!"));
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_TRUE(exits_through_the_menu(s));
  EXPECT_TRUE(terminal_restored(s));
  EXPECT_EQ(world.settings(), GetParam().bytes);
  EXPECT_TRUE(world.stray_files().empty()) << ::testing::PrintToString(world.stray_files());
}

std::string damaged_name(const ::testing::TestParamInfo<DamagedCase>& param_info) {
  return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSettings, ::testing::ValuesIn(kDamaged), damaged_name);

// A scanner whose output is a given shell command's: the listing as it
// comes, however malformed or large.
struct ListingCase {
  const char* name;
  const char* script;  // the scanner's shell commands
  std::string blocks;  // of GO.BAT, between its head and trailer
};

void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kRealBlock = ":REAL\r\nD:\r\nCD \\REAL\r\nGOTO END\r\n";

const ListingCase kListings[] = {
    {"Empty", "true", ""},
    {"Binary", R"(printf '\000\033[2J\377,\n\001\r\nD:\\REAL\r\n\002')", kRealBlock},
    {"EndsInBlanksWithoutALineEnd", R"(printf 'D:\\REAL\r\n   ')", kRealBlock},
    {"CtrlZEndsIt", R"(printf 'D:\\REAL\r\n\032D:\\HIDDEN\r\n')", kRealBlock},
    {"OneLineOfAHundredMegabytes",
     R"(head -c 100000000 /dev/zero | tr '\000' x; printf '\r\nD:\\REAL\r\n')", kRealBlock},
    {"ThreeMillionItems", R"sh(yes "$(printf 'x,x\r')" | head -n 1500000; printf 'D:\\REAL\r\n')sh",
     kRealBlock},
};

class DamagedListing : public ::testing::TestWithParam<ListingCase> {};

// Peak resident memory of a running process, in KiB.
long peak_memory_kib(pid_t pid) {
  const std::string status = file_bytes("/proc/" + std::to_string(pid) + "/status");
  const auto at = status.find("VmHWM:");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

// The writing phase takes what is a directory item and passes over the
// rest, in bounded memory, and ends cleanly whatever the listing holds.
TEST_P(DamagedListing, GivesTheBlocksOfItsDirectoryItemsInBoundedMemory) {
  World world;
  world.fake_scanner("FAKE", GetParam().script);
  world.save_settings("LD\r\nT:\\FAKE\r\nD\r\n");
  auto session = world.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  s.send("1");
  ASSERT_TRUE(s.wait_for_text(16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU", 60s))
      << s.screen_text();
  const long peak = peak_memory_kib(s.pid());
  ASSERT_GT(peak, 0) << "no peak memory for the program";
  constexpr long kBoundKib = 32 * 1024;
  EXPECT_LT(peak, kBoundKib);
  EXPECT_EQ(file_bytes(world.work() / "GO.BAT"), test::kGoBatHead + GetParam().blocks + test::kGoBatTrailer);
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_TRUE(exits_through_the_menu(s));
  EXPECT_TRUE(world.stray_files().empty()) << ::testing::PrintToString(world.stray_files());
}

std::string listing_name(const ::testing::TestParamInfo<ListingCase>& param_info) {
  return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Listings, DamagedListing, ::testing::ValuesIn(kListings), listing_name);

}  // namespace
}  // namespace pk::e2e::flows
