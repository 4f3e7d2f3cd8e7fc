#pragma once
// Files a teacher writes with an ordinary editor (a class list, a goal): saved in UTF-8 or,
// by older editors, in Latin-1.

#include <string>
#include <string_view>

namespace quarvento {

bool isValidUtf8(std::string_view bytes);

// The text as UTF-8: kept when it is valid UTF-8 (a byte-order mark taken away), else read
// as Latin-1.
std::string teacherTextAsUtf8(std::string_view bytes);

}  // namespace quarvento
