#pragma once
// The argv and envp form of texts, for starting a program.

#include <string>
#include <vector>

namespace pk::test {

// Pointers into the texts, ended by a null pointer; valid while the texts
// live unchanged.
inline std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace pk::test
