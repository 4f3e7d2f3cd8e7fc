#pragma once
// What the lesson checks tell of a phrase that fails them, in a form a reader can find
// in the files.

#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"

namespace quarvento::testing {

using Problems = std::vector<std::string>;

inline std::string shown(std::string_view cp437Text) { return "\"" + cp437::toUtf8(cp437Text) + "\""; }

inline std::string shownCharacter(char c) {
  return "'" + cp437::toUtf8(std::string(1, c)) + "' (code " +
         std::to_string(static_cast<unsigned char>(c)) + ")";
}

inline std::string joined(const Problems& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

}  // namespace quarvento::testing
