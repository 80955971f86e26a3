#pragma once
// GO.BAT's text as the tests expect it: its head, its trailer and a
// directory's block, spelt out once here for every test (and not taken from
// the program, so that a change to what the program writes shows).

#include <string>
#include <string_view>

namespace pk::test {

inline const std::string kGoBatHead = "@ECHO OFF\r\nIF %1x==x GOTO --------\r\nGOTO %1\r\n";
inline const std::string kGoBatTrailer = ":--------\r\nECHO.\r\nECHO SYNTAX: GO directory\r\nECHO.\r\n:END\r\n";

// A block as Create/Update writes it; a path with a blank is quoted.
inline std::string go_bat_block(std::string_view label, char drive, std::string_view path) {
  const std::string cd = path.find(' ') == std::string_view::npos ? std::string(path) : "\"" + std::string(path) + "\"";
  return ":" + std::string(label) + "\r\n" + drive + ":\r\nCD " + cd + "\r\nGOTO END\r\n";
}

// A whole GO.BAT: the head, the blocks and the trailer.
inline std::string go_bat_text(std::string_view blocks) { return kGoBatHead + std::string(blocks) + kGoBatTrailer; }

}  // namespace pk::test
