// The whole text of the on-line help. Body lines lie on rows 9 to 19 and end
// by column 69; a paragraph's first line starts at column 17 and its further
// lines at column 14. Sample lines (a path, a command, a message) stand alone
// at their own columns. Titles and prompts are centred on the 80 columns.

#include <array>

#include "help/help_pages.h"

namespace pk::help {

namespace {

// A prompt holds its column but no row, since show_page puts every prompt on kHelpPromptRow. The
// column is half of what the text leaves free of 80: 30 characters give (80 - 30) / 2 = 25. A
// changed text needs its column worked out again.
constexpr HelpPrompt kSeeNextPage{25, "Press any key to see next page"};
// 36 characters, hence column 22. This wording and the one above, both without "the", serve topic
// 1.
constexpr HelpPrompt kBackToHelpMenu{22, "Press any key to return to Help Menu"};
// The wording for topics 2 to 5: 34 characters, hence column 23.
constexpr HelpPrompt kSeeTheNextPage{23, "Press any key to see the next page"};
// 40 characters, hence column 20.
constexpr HelpPrompt kBackToTheHelpMenu{20, "Press any key to return to the Help Menu"};

// Topic 1: general information and overview.

constexpr HelpLine kOverview1[] = {
    {9, 17, "PATHKITE builds a batch file named GO.BAT with which"},
    {10, 14, "you change the current drive and directory at the DOS"},
    {11, 14, "prompt. Type GO followed by the name of a directory or"},
    {12, 14, "sub-directory, and that directory becomes the current"},
    {13, 14, "one, whichever of your chosen drives it is on. There is"},
    {14, 14, "no need to type the drive or the whole path."},
    {16, 17, "For example, if you are in C:\\DOS\\BATCH and want to"},
    {17, 14, "get to F:\\WP51\\DOCUMENTS\\REPORTS, simply type GO REPORTS"},
    {18, 14, "at the DOS prompt and press Enter."},
};

// The two temporary names repeat kListingName and kScannerProbeName of gobat/program_files.h as
// plain text, so a name changed there must be changed here by hand. Rows without an entry, here 14
// and 15, stay blank between the paragraphs.
constexpr HelpLine kOverview2[] = {
    {9, 17, "PATHKITE makes GO.BAT itself, but first you must run"},
    {10, 14, "the Setup/Configuration Program, option 2 of the Main"},
    {11, 14, "Menu. Setup records which drives GO.BAT is to cover, in"},
    {12, 14, "which order, and the directory in which CHKDSK.EXE or"},
    {13, 14, "LD.EXE lies."},
    {16, 17, "Besides GO.BAT, PATHKITE makes two temporary files,"},
    {17, 14, "TEMP.FIL and --------, and erases them again itself, so"},
    {18, 14, "you will normally never see them."},
};

// PATHKITE.SET repeats kSettingsName by hand in the same way. The system requirements take row 19,
// the last one a body may use, so this page cannot grow downwards.
constexpr HelpLine kOverview3[] = {
    {9, 17, "PATHKITE also keeps the file PATHKITE.SET, which"},
    {10, 14, "holds the defaults that you chose in setup. It lies in"},
    {11, 14, "the directory from which PATHKITE was started, together"},
    {12, 14, "with GO.BAT."},
    {13, 17, "Run PATHKITE again (option 1 of the Main Menu) after"},
    {14, 14, "every change to your directory tree, that is whenever a"},
    {15, 14, "directory is added, deleted or renamed, so that GO.BAT"},
    {16, 14, "always holds the current directory names."},
    {19, 14, "SYSTEM REQUIREMENTS: Color Monitor & DOS 3.3 or higher"},
};

// The keys of the Drive Selection Menu are told here and again in kDrives1 and kDrives2; a change
// to them touches all three pages.
constexpr HelpLine kOverview4[] = {
    {9, 17, "Every menu of PATHKITE offers two ways of choosing"},
    {10, 14, "one of its items."},
    {13, 17, "First, move the highlight bar to the item with the Up"},
    {14, 14, "and Down arrow keys, then press Enter."},
    {15, 17, "Second, type the number shown beside it, such as 2."},
    {17, 17, "In the Drive Selection Menu, the Home and End keys"},
    {18, 14, "also move the highlight bar to the start or the end of"},
    {19, 14, "the list, and a drive is chosen by typing its letter."},
};

// The two rules differ tenfold: 100,000 Kb of used disk space asks for about 10 Kb free with
// LD.EXE and about 100 Kb with CHKDSK.EXE.
constexpr HelpLine kOverview5[] = {
    {9, 17, "Because PATHKITE writes several files, two of them"},
    {10, 14, "temporary, it needs free disk space in the default"},
    {11, 14, "directory, the one from which it was started. How much"},
    {12, 14, "depends on the scanner used (LD.EXE or CHKDSK.EXE) and"},
    {13, 14, "on how many directories and files your disks hold."},
    {15, 17, "As a rule of thumb, allow about 1 Kb of free space"},
    {16, 14, "for every 10,000 Kb of used disk space with LD.EXE, and"},
    {17, 14, "about 1 Kb for every 1,000 Kb of used disk space with"},
    {18, 14, "CHKDSK.EXE. Should the space run out, PATHKITE says so"},
    {19, 14, "and ends."},
};

// Topic 2: the two scanners.

constexpr HelpLine kScanners1[] = {
    {9, 17, "PATHKITE works with either the Norton Utilities file"},
    {10, 14, "LD.EXE or the MS-DOS file CHKDSK.EXE to list the"},
    {11, 14, "directories of your drives. LD.EXE lists only the"},
    {12, 14, "directories, so it is faster and is the one to prefer in"},
    {13, 14, "the Setup/Configuration Program; where it is not"},
    {14, 14, "available, choose CHKDSK.EXE. On this system both files"},
    {15, 14, "come with PATHKITE and lie in its build directory."},
    {17, 17, "The results are equally good with either file: the"},
    {18, 14, "only difference you will notice is the speed."},
};

// Topic 3: the scanner's path.

constexpr HelpLine kPaths1[] = {
    {9, 17, "After you have chosen LD.EXE or CHKDSK.EXE in the"},
    {10, 14, "Setup/Configuration Program, you are asked for the full"},
    {11, 14, "path, including the drive letter, of the directory that"},
    {12, 14, "holds the chosen file. On this system that is PATHKITE's"},
    {13, 14, "build directory, written as a DOS path."},
    {15, 17, "The entry screen shows a backslash and the file's"},
    {16, 14, "name. Whatever you type is put in front of it, in upper"},
    {17, 14, "case. Use Backspace to correct typing errors."},
};

// A doubled backslash in the source is one character on the screen, and columns are counted by the
// latter: the sample path on row 12 has 6 characters, hence column 37.
constexpr HelpLine kPaths2[] = {
    {9, 17, "For example, if CHKDSK.EXE is in the directory \\DOS"},
    {10, 14, "on drive C:, type the path:"},
    {12, 37, "C:\\DOS"},
    {13, 17, "It is put in front of the file's name, and the screen"},
    {14, 14, "then shows:"},
    {15, 32, "C:\\DOS\\CHKDSK.EXE"},
    {16, 17, "After typing the path, press Enter. PATHKITE checks"},
    {17, 14, "the path at once and tells you if the file or the path"},
    {18, 14, "cannot be found."},
};

// The two causes each start at column 17 as paragraphs of their own; only the second runs on, at
// column 14.
constexpr HelpLine kPaths3[] = {
    {9, 17, "An error message during the path verification means"},
    {10, 14, "one of two things:"},
    {12, 17, "First, the path does not exist."},
    {13, 17, "Second, the path exists, but the file is not in that"},
    {14, 14, "directory."},
    {16, 17, "In either case, leave PATHKITE, find out where LD.EXE"},
    {17, 14, "or CHKDSK.EXE really is, and run the Setup/Configuration"},
    {18, 14, "Program again."},
};

// Topic 4: choosing the drives.

constexpr HelpLine kDrives1[] = {
    {9, 17, "Before GO.BAT can be built, you must choose the"},
    {10, 14, "drives it is to cover. The Drive Selection Menu offers"},
    {11, 14, "any or all drives from A to Z; on this system each"},
    {12, 14, "letter stands for a directory of the host computer."},
    {13, 17, "A drive letter is selected in one of two ways."},
    {15, 17, "First, move the highlight bar to the drive with the"},
    {16, 14, "Up and Down arrow keys, then press Enter."},
    {18, 17, "Second, press the drive's letter key: the C key"},
    {19, 14, "selects drive C:."},
};

// The advice on order rests on how a label is found: find_label stops at the first line that
// carries it, so of two directories with one name the earlier in GO.BAT wins. kUsing2 and kUsing3
// give the same rule and must agree with this page.
constexpr HelpLine kDrives2[] = {
    {9, 17, "Home and End put the highlight bar at the start or at"},
    {10, 14, "the end of the list. The All option selects every drive"},
    {11, 14, "from C: to Z: and ends the selection, dropping any"},
    {12, 14, "drives chosen before it. The recommended way, however,"},
    {13, 14, "is to select the drives one by one in order of"},
    {14, 14, "importance, those with the most used directories first,"},
    {15, 14, "because GO goes to the first directory of a name that"},
    {16, 14, "GO.BAT holds."},
    {18, 17, "When the selection is complete, highlight Done! and"},
    {19, 14, "press Enter."},
};

// The last page of its topic, so kDrivePages closes it with the prompt that leads back to the
// menu.
constexpr HelpLine kDrives3[] = {
    {9, 17, "The menu allows floppy disk drives, but GO.BAT is of"},
    {10, 14, "practical use only for hard drives, since the"},
    {11, 14, "directories of a floppy disk change with the disk, so"},
    {12, 14, "limit your selection to hard drives. A drive that cannot"},
    {13, 14, "be reached is passed over without a message."},
};

// Topic 5: using GO.BAT.

constexpr HelpLine kUsing1[] = {
    {9, 17, "PATHKITE exists to build GO.BAT. Build a new one,"},
    {10, 14, "with option 1 of the Main Menu, whenever a directory or"},
    {11, 14, "sub-directory is added, deleted or renamed."},
    {14, 17, "Once built, GO.BAT is run from the DOS prompt to"},
    {15, 14, "change to any directory on any drive it covers. For"},
    {16, 14, "example, from C:\\DOS\\UTILITY\\BATCH the command GO MEMOS"},
    {17, 14, "leads to H:\\SS\\1992\\MARCH\\MEMOS. GO.BAT lies in the"},
    {18, 14, "directory from which PATHKITE was started; Shell to DOS"},
    {19, 14, "puts it in the PATH, so there GO works anywhere."},
};

// The samples are centred like the prompts: the syntax line has 20 characters, hence column 30,
// and the message has 15, hence 32 with the half dropped. The message is the one DOS itself gives
// when GOTO finds no label, so its wording has to stay as DOS has it.
constexpr HelpLine kUsing2[] = {
    {9, 17, "Typing GO alone and pressing Enter shows a reminder"},
    {10, 14, "of the syntax:"},
    {12, 30, "SYNTAX: GO directory"},
    {13, 17, "A directory name that GO.BAT does not hold brings the"},
    {14, 14, "DOS message:"},
    {15, 32, "Label not found"},
    {16, 17, "Of two sub-directories with the same name, GO always"},
    {17, 14, "goes to the one listed first in GO.BAT, which is why the"},
    {18, 14, "drives should be selected in order of importance."},
};

// The three sample paths share one column so that they line up as a list. The longest has 22
// characters, and centring it gives column 29 for them all.
constexpr HelpLine kUsing3[] = {
    {9, 17, "Suppose, for example, that three directories are"},
    {10, 14, "named \\MEMOS:"},
    {11, 29, "C:\\WP51\\MEMOS"},
    {12, 29, "C:\\WS\\DOCUMENT\\MEMOS"},
    {13, 29, "H:\\SS\\1992\\MARCH\\MEMOS"},
    {14, 17, "The command GO MEMOS always leads to whichever of"},
    {15, 14, "them comes first in GO.BAT."},
    {17, 17, "Where identical names often cause trouble, change the"},
    {18, 14, "order of the drives in GO.BAT: select them anew in"},
    {19, 14, "setup, in a new order, and build GO.BAT again."},
};

// Each topic's pages in order, each with its closing prompt.

constexpr std::array<HelpPage, 5> kOverviewPages{{
    {kOverview1, &kSeeNextPage},
    {kOverview2, &kSeeNextPage},
    {kOverview3, &kSeeNextPage},
    {kOverview4, &kSeeNextPage},
    {kOverview5, &kBackToHelpMenu},
}};

// A topic of one page has no next page to announce, so its only prompt is the one that leads back.
constexpr std::array<HelpPage, 1> kScannerPages{{
    {kScanners1, &kBackToTheHelpMenu},
}};

// The array's size must equal the number of pages listed. A larger one still compiles but adds an
// empty page without a prompt, and show_page follows the prompt pointer unchecked.
constexpr std::array<HelpPage, 3> kPathPages{{
    {kPaths1, &kSeeTheNextPage},
    {kPaths2, &kSeeTheNextPage},
    {kPaths3, &kBackToTheHelpMenu},
}};

// Pages are shown in the order listed. A page added at the end must take over the closing prompt,
// and the page before it must then announce the next.
constexpr std::array<HelpPage, 3> kDrivePages{{
    {kDrives1, &kSeeTheNextPage},
    {kDrives2, &kSeeTheNextPage},
    {kDrives3, &kBackToTheHelpMenu},
}};

// kUsing2 gives the rule for equal names and kUsing3 its example, so these two stay in this order.
constexpr std::array<HelpPage, 3> kUsingPages{{
    {kUsing1, &kSeeTheNextPage},
    {kUsing2, &kSeeTheNextPage},
    {kUsing3, &kBackToTheHelpMenu},
}};

// The order is that of the help menu: item 3 opens the third entry here. Each number is the
// title's column, centred on 80 with a half dropped: 30 characters give 25, and 35 give 22. A
// title that is reworded needs a new column, and a new topic needs a menu item and a larger array
// size.
constexpr std::array<HelpTopic, 5> kTopics{{
    {"GENERAL INFORMATION & OVERVIEW", 25, kOverviewPages},
    {"SETUP & CONFIGURATION: LD vs CHKDSK", 22, kScannerPages},
    {"SETUP & CONFIGURATION: PATH SPECS", 23, kPathPages},
    {"SETUP & CONFIGURATION: DRIVE(S)", 24, kDrivePages},
    {"HOW TO USE THE GO.BAT FILE", 27, kUsingPages},
}};

}  // namespace

// The span looks into a constant table that lasts as long as the program, as do the pages, lines
// and prompts it leads to, so callers may keep references to them. Element 0 is topic 1;
// show_help_topic does the subtraction.
std::span<const HelpTopic> help_topics() { return kTopics; }

}  // namespace pk::help
