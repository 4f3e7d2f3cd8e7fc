# cmake -D OUTPUT=file.cpp -D "INPUTS=a;b" -P embed_lessons.cmake
# Writes a source that holds every input file's bytes under its file name.

set(tables "")
set(entries "")
set(index 0)
foreach(input IN LISTS INPUTS)
  get_filename_component(name ${input} NAME)
  file(READ ${input} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A trailing 0 keeps an empty file's table legal; the size leaves it out.
  string(APPEND tables "constexpr unsigned char kFile${index}[] = {\n    ${bytes}0};\n")
  string(APPEND entries "    {\"${name}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE ${OUTPUT}.new "// Generated at build time from data/LIV*.FRA; do not edit.
#include \"data/built_in_lessons.h\"

#include <array>
#include <cstddef>

namespace quarvento {
namespace {

${tables}
struct BuiltInFile {
  std::string_view name;
  const unsigned char* bytes;
  std::size_t size;
};

constexpr std::array<BuiltInFile, ${index}> kFiles{{
${entries}}};

}  // namespace

std::optional<std::string_view> builtInLessonFile(std::string_view name) {
  for (const BuiltInFile& file : kFiles)
    if (file.name == name) return std::string_view(reinterpret_cast<const char*>(file.bytes), file.size);
  return std::nullopt;
}

std::vector<std::string_view> builtInLessonFileNames() {
  std::vector<std::string_view> names;
  for (const BuiltInFile& file : kFiles) names.push_back(file.name);
  return names;
}

}  // namespace quarvento
")
# Only a changed source is rebuilt.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
