#pragma once
// The delivered lesson files (data/LIV*.FRA), built into the program.

#include <optional>
#include <string_view>
#include <vector>

namespace quarvento {

// The bytes of a built-in lesson file, by its name ("LIV07.FRA").
std::optional<std::string_view> builtInLessonFile(std::string_view name);

// The names of the built-in files, in name order.
std::vector<std::string_view> builtInLessonFileNames();

}  // namespace quarvento
