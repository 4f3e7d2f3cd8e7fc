/*
 * Runs the console's text-file calls against real files and compares the exact bytes, fields and
 * error numbers. A test makes its TemporaryDirectory first, because the names that follow are
 * relative and must land there. Text is opened with 'O' to write or 'I' to read, used through the
 * field or line calls, and closed before another is opened. Expected bytes are read back past the
 * console, so a fault shared by its writer and reader cannot hide.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;
using testing::errorOf;
using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

// Numbers go out bare and text in quotes, with a comma between fields and one CR LF per call.
// Quotes inside a text are neither doubled nor escaped.
TEST(ConsoleFiles, WriteFieldsGivesTheFieldFormatWithCrLf) {
  TemporaryDirectory dir;
  HeadlessProgram p;
  p.console.openText('O', "a.rec");
  p.console.writeFields({112.0, std::string_view("23/12/2026"), 3.0, 5.0});
  p.console.writeFields({2.0});
  p.console.writeFields({std::string_view("una, frase \"x\"")});
  p.console.closeText();
  EXPECT_EQ(readFileBytes("a.rec"), "112,\"23/12/2026\",3,5\r\n2\r\n\"una, frase \"x\"\"\r\n");
}

TEST(ConsoleFiles, ReadFieldSplitsAtCommasAndQuotes) {
  TemporaryDirectory dir;
  writeFileBytes("a.rec", "112,\"        \",3,5\r\n  7 ,\"a,b\"\r\n");
  HeadlessProgram p;
  p.console.openText('I', "a.rec");
  EXPECT_EQ(p.console.readNumberField(), 112);
  EXPECT_EQ(p.console.readField(), "        ");
  EXPECT_EQ(p.console.readNumberField(), 3);
  EXPECT_EQ(p.console.readNumberField(), 5);
  // The row end separates fields as a comma does: 5 was the last field of the first row, and the
  // next read takes 7 from the second, dropping the blanks around it.
  EXPECT_FALSE(p.console.atEnd());
  EXPECT_EQ(p.console.readNumberField(), 7);
  EXPECT_EQ(p.console.readField(), "a,b");
  EXPECT_TRUE(p.console.atEnd());
  EXPECT_EQ(errorOf([&] { p.console.readField(); }), 62);
  p.console.closeText();
}

TEST(ConsoleFiles, ReadLineKeepsQuotesAndTakesALastLineWithoutCrLf) {
  TemporaryDirectory dir;
  writeFileBytes("LIV01.FRA", "\"asdf\"\r\n\"a, \"b\"\"");
  HeadlessProgram p;
  p.console.openText('I', "LIV01.FRA");
  EXPECT_EQ(p.console.readLine(), "\"asdf\"");
  EXPECT_EQ(p.console.readLine(), "\"a, \"b\"\"");
  EXPECT_TRUE(p.console.atEnd());
  EXPECT_EQ(errorOf([&] { p.console.readLine(); }), 62);
}

TEST(ConsoleFiles, ANumberFieldHoldingTextIsError13) {
  TemporaryDirectory dir;
  writeFileBytes("a.rec", "abc\r\n");
  HeadlessProgram p;
  p.console.openText('I', "a.rec");
  EXPECT_EQ(errorOf([&] { p.console.readNumberField(); }), 13);
}

TEST(ConsoleFiles, ErrorNumbers) {
  TemporaryDirectory dir;
  std::filesystem::create_directory("sub");
  writeFileBytes("locked", "x");
  ::chmod("locked", 0);
  HeadlessProgram p;
  EXPECT_EQ(errorOf([&] { p.console.openText('I', "missing.rec"); }), 53);
  EXPECT_EQ(errorOf([&] { p.console.openText('I', "sub/x"); }), 64);
  EXPECT_EQ(errorOf([&] { p.console.openText('O', "../x"); }), 64);
  EXPECT_EQ(errorOf([&] { p.console.openText('O', ""); }), 64);
  EXPECT_EQ(errorOf([&] { p.console.openText('I', "sub"); }), 75);
  // Root may open a file whatever its mode, so error 70 can be expected only from another user.
  if (::geteuid() != 0) {
    EXPECT_EQ(errorOf([&] { p.console.openText('I', "locked"); }), 70);
  }
  // A text still open blocks the next open with 55, even for the same name.
  p.console.openText('O', "one");
  EXPECT_EQ(errorOf([&] { p.console.openText('I', "one"); }), 55);
  p.console.closeText();
}

TEST(ConsoleFiles, RewriteReplacesTheFileWholeAndLeavesNoTemporary) {
  TemporaryDirectory dir;
  writeFileBytes("a.rec", "old\r\n");
  HeadlessProgram p;
  p.console.openText('O', "a.rec");
  p.console.writeFields({std::string_view("new")});
  EXPECT_EQ(readFileBytes("a.rec"), "old\r\n");  // nothing changes on disk before the close
  p.console.closeText();
  EXPECT_EQ(readFileBytes("a.rec"), "\"new\"\r\n");
  int files = 0;
  // A temporary left beside a.rec would be counted too and make this 2.
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(ConsoleFiles, ACp437NameBecomesAUtf8FileName) {
  TemporaryDirectory dir;
  HeadlessProgram p;
  // Byte 95 hex is ò in code page 437, U+00F2, which UTF-8 writes as C3 B2. The dot also ends the
  // hex escape; a digit or a letter from a to f there would be read into it.
  p.console.openText('O', "Nicol\x95.rec");
  p.console.writeFields({1.0});
  p.console.closeText();
  EXPECT_TRUE(std::filesystem::exists("Nicol\xC3\xB2.rec"));
}

}  // namespace
}  // namespace quarvento
