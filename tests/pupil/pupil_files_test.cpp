/*
 * Pins down the two byte formats kept for a pupil: the history, with a semicolon-separated line
 * per exercise, and the archive, with ten score rows followed by seven settings lines. The history
 * tests encode an entry, cut off the CRLF and decode it again, then hand torn or damaged bytes to
 * the whole-file reader. The archive tests make the same round trip through encodeArchive and
 * decodeArchive, also over fixture folders whose paths come from the build as macros. Several
 * expected lines are spelled out literally, so a change of layout shows even when encoder and
 * decoder still agree with each other.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pupil/archive_format.h"
#include "pupil/history_format.h"

namespace quarvento {
namespace {

// The name, wrong keys and phrase hold the bytes that matter to the line format: semicolon, comma,
// > and %, plus CR and NUL. The last wrong key is a two-byte string built with an explicit length,
// because a plain literal would end at its NUL.
HistoryEntry sampleEntry() {
  return {.date = "23/12/2026",
          .time = "17:05:09",
          .lesson = 24,
          .length = 12,
          .seconds = 7.25,
          .speed = 99,
          .errors = 4,
          .enteredTable = true,
          .valid = true,
          .review = false,
          .pupilName = "Nicol\x95",
          .wrongKeys = {{",", ";"}, {"\x8A", "e"}, {">", "%"}, {"\r", std::string("\0H", 2)}},
          .phrase = "perch\x82; 50% > 3,\r"};
}

TEST(HistoryLine, EveryByteComesBackAndTheLineStaysOneLine) {
  HistoryEntry entry = sampleEntry();
  std::string line = encodeHistoryLine(entry);
  // Reserved bytes become % and two hex digits: the comma key turns into %2C, and the NUL of the
  // two-byte key into %00 in front of its H. Accented bytes go through as they are.
  EXPECT_EQ(line,
            "Q1;23/12/2026;17:05:09;24;12;7.25;99;4;1;1;0;Nicol\x95;%2C>%3B,\x8A>e,%3E>%25,"
            "%0D>%00H;perch\x82%3B 50%25 %3E 3%2C%0D\r\n");
  // The phrase itself ends in CR, so this also shows that no raw line end escapes into the middle,
  // where it would split the entry in two.
  ASSERT_EQ(line.find('\n'), line.size() - 1);
  // The decoder takes a line without its CRLF, hence the two bytes cut here and in the tests
  // below.
  EXPECT_EQ(decodeHistoryLine(std::string_view(line).substr(0, line.size() - 2)), entry);
}

TEST(HistoryLine, APhraseOfTheDsaModeEndsWithItsMarkAndOtherFifteenthFieldsAreRefused) {
  HistoryEntry entry = sampleEntry();
  entry.dsa = true;
  std::string line = encodeHistoryLine(entry);
  EXPECT_TRUE(line.ends_with(";perch\x82%3B 50%25 %3E 3%2C%0D;dsa\r\n")) << line;
  std::string_view bare = std::string_view(line).substr(0, line.size() - 2);
  EXPECT_EQ(decodeHistoryLine(bare), entry);
  EXPECT_EQ(encodeHistoryLine(sampleEntry()).find("dsa"), std::string::npos) << "other lines as ever";
  // Dropping three characters removes "dsa" but keeps the semicolon before it. The empty tail
  // therefore makes an empty fifteenth field, and "dsa;dsa" makes a sixteenth.
  std::string unknown(bare.substr(0, bare.size() - 3));
  for (std::string tail : {"DSA", "", "x", "dsa;dsa"})
    EXPECT_FALSE(decodeHistoryLine(unknown + tail)) << tail;
}

TEST(HistoryLine, OnlyTheWrongKeysKeptAreWrittenAndTheCountStays) {
  HistoryEntry entry = sampleEntry();
  entry.wrongKeys.assign(kMaxWrongKeysKept + 40, WrongKey{"a", "s"});
  // The count is 40 above the number of pairs that will be written. It has to travel in its own
  // field, since a reader could not recount it from the shortened list.
  entry.errors = static_cast<int>(entry.wrongKeys.size());
  std::string line = encodeHistoryLine(entry);
  auto back = decodeHistoryLine(std::string_view(line).substr(0, line.size() - 2));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->wrongKeys.size(), kMaxWrongKeysKept);
  EXPECT_EQ(back->errors, static_cast<int>(kMaxWrongKeysKept) + 40);
  // A pair costs four bytes here, "a>s" and a comma, so the limit on the pairs is what bounds the
  // length of the line.
  EXPECT_LT(line.size(), 600u);
}

TEST(HistoryFile, ATornLastLineIsIgnoredAndDamagedLinesAreCounted) {
  std::string good = encodeHistoryLine(sampleEntry());
  // A last line without its CRLF counts neither as an entry nor as damage. In the date case, the
  // first three bytes are "Q1;" and byte 13 is the semicolon after the ten-character date, so only
  // the date is replaced.
  struct Case {
    std::string bytes;
    std::size_t entries;
    int damaged;
  } cases[] = {
      {"", 0, 0},
      {good + good, 2, 0},
      {good + good.substr(0, 30), 1, 0},           // stopped while appending
      {good + "\r\n" + good, 2, 0},                // an empty line is nothing
      {"Q1;non;si;legge\r\n" + good, 1, 1},
      {"Q9" + good.substr(2), 0, 1},               // a layout this program does not know
      {good.substr(0, 3) + "32/1/2026" + good.substr(13), 0, 1},
      {good.substr(0, good.size() - 2) + ";di troppo\r\n", 0, 1},
      {"Q1;23/12/2026;17:05:09;24;12;7.25;99;4;1;1;0;x;a>b;%4\r\n", 0, 1},  // cut escape
  };
  for (const Case& c : cases) {
    HistoryReading reading = decodeHistory(c.bytes);
    EXPECT_EQ(reading.entries.size(), c.entries) << c.bytes;
    EXPECT_EQ(reading.damagedLines, c.damaged) << c.bytes;
  }
}

TEST(HistoryFile, NewestLinesAreWholeLinesWithinTheRoomKept) {
  // A line takes five bytes with its CRLF. Room for 10 holds exactly two, room for 9 would cut
  // into "due" and so keeps one, and room for 3 holds none.
  std::string lines = "uno\r\ndue\r\ntre\r\n";
  EXPECT_EQ(newestLines(lines, 100), lines);
  EXPECT_EQ(newestLines(lines, 10), "due\r\ntre\r\n");
  EXPECT_EQ(newestLines(lines, 9), "tre\r\n");
  EXPECT_EQ(newestLines(lines, 3), "");
}

TEST(HistoryFile, NamedAfterTheArchive) {
  EXPECT_EQ(historyFileName("abcdefgh.rec"), "abcdefgh.sto");
  EXPECT_EQ(historyFileName(".rec"), ".sto");
  EXPECT_EQ(historyFileName("ab cd.rec"), "ab cd.sto");
  EXPECT_EQ(timeOfDayText(0), "00:00:00");
  // Fractions of a second are cut, not rounded: 86399.9 rounded up would give 24:00:00. In the
  // next case 3723 seconds are 3600 + 2 * 60 + 3.
  EXPECT_EQ(timeOfDayText(86399.9), "23:59:59");
  EXPECT_EQ(timeOfDayText(3723.5), "01:02:03");
}

TEST(ArchiveCodec, WritingAndReadingGiveBackEveryValue) {
  PupilRecord contents;
  startNewArchive(contents);
  contents.scoreTable[0] = {.speed = 112, .date = "05/03/2026", .errors = 3, .lesson = 5};
  // Values at the edges of the row format: a fraction, written without its leading zero as .5, a
  // date of eight blanks, a negative error count and the highest lesson, 28.
  contents.scoreTable[1] = {.speed = 0.5f, .date = "        ", .errors = -1, .lesson = 28};
  contents.lessonNumber = 17;
  contents.settings.beepMode = BeepMode::everyKey;
  std::vector<std::string> lines = encodeArchive(contents);
  // Ten score rows come first, so index 10 is the beep, 11 the music, 12 the lesson, 13 the
  // signals and 14 the blinking, with two more settings after them.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "112,\"05/03/2026\",3,5");
  EXPECT_EQ(lines[1], ".5,\"        \",-1,28");
  EXPECT_EQ(lines[12], "17");
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  ArchiveReading reading = decodeArchive(bytes, {});
  EXPECT_FALSE(reading.fault);
  EXPECT_TRUE(reading.hasSettings);
  EXPECT_EQ(reading.pupil.scoreTable, contents.scoreTable);
  EXPECT_EQ(reading.pupil.settings, contents.settings);
  EXPECT_EQ(reading.pupil.lessonNumber, 17);
}

std::string bytesOf(const std::filesystem::path& path) {
  // Binary mode keeps the CRLF pairs untouched on platforms that translate line ends, which a
  // byte-for-byte comparison depends on.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string archiveBytes(const PupilRecord& pupil) {
  std::string bytes;
  // encodeArchive returns bare lines; the file has CRLF after each of them, the last included.
  for (const std::string& line : encodeArchive(pupil)) bytes += line + "\r\n";
  return bytes;
}

// The settings are typed in memory: every whole archive read and written again is the same
// file, byte for byte.
TEST(ArchiveCodec, AnArchiveReadAndWrittenAgainIsTheSameFile) {
  for (const char* folder : {QUARVENTO_ARCHIVE_FIXTURE, QUARVENTO_REGISTER_FIXTURE}) {
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder)) {
      if (file.path().extension() != ".rec") continue;
      std::string bytes = bytesOf(file.path());
      ArchiveReading reading = decodeArchive(bytes, {});
      bool whole = !reading.fault && reading.hasSettings;
      // In the archive folder an unreadable file fails the test. The register folder holds damaged
      // and short archives on purpose, so there only the whole ones are compared. The path is
      // compared as a std::string because comparing two char pointers would compare addresses.
      if (folder == std::string(QUARVENTO_ARCHIVE_FIXTURE)) EXPECT_TRUE(whole) << file.path();
      if (whole) EXPECT_EQ(archiveBytes(reading.pupil), bytes) << file.path();
    }
  }
}

// A number no screen writes (an archive edited by hand) is read as what it meant to the
// exercise: the beep on right keys only at 1, the tone on wrong keys at any other number
// above 0, the tune, the signals and the blinking only at 1. It is written back as the
// number of that meaning.
TEST(ArchiveCodec, SettingsNumbersNoScreenWritesAreReadAsWhatTheyMean) {
  struct Case {
    std::string beep, music, signals, blink;  // as stored
    BeepMode beepMode;
    bool musicOn, signalsOn, blinkOn;
    std::string written;  // the four lines written back, in the same order
  } cases[] = {
      {"1", "1", "1", "1", BeepMode::everyKey, true, true, true, "1 1 1 1"},
      {"2", "0", "0", "0", BeepMode::wrongKeysOnly, false, false, false, "2 0 0 0"},
      {"0", "1", "0", "1", BeepMode::off, true, false, true, "0 1 0 1"},
      {"3", "2", "-1", "7", BeepMode::wrongKeysOnly, false, false, false, "2 0 0 0"},
      {"0.5", "32767", "-32768", "1", BeepMode::wrongKeysOnly, false, false, true, "2 0 0 1"},
      {"1.5", "+1", "01", "1.0", BeepMode::wrongKeysOnly, true, true, true, "2 1 1 1"},
      {"1.0", "0", "1", "0", BeepMode::everyKey, false, true, false, "1 0 1 0"},
      {"-1", "-0", "0", "-1", BeepMode::off, false, false, false, "0 0 0 0"},
      {"", "", "", "", BeepMode::off, false, false, false, "0 0 0 0"},
  };
  std::string rows;
  for (int i = 0; i < kScoreRows; ++i) rows += "0,\"        \",0,0\r\n";
  for (const Case& c : cases) {
    std::string stored = c.beep + " " + c.music + " " + c.signals + " " + c.blink;
    // The lesson 5 and the last two settings, 1 and 0, are the same in every case; the final check
    // of the loop shows that odd neighbours do not shift or change them.
    ArchiveReading reading = decodeArchive(rows + c.beep + "\r\n" + c.music + "\r\n5\r\n" + c.signals + "\r\n" +
                                               c.blink + "\r\n1\r\n0\r\n",
                                           {});
    ASSERT_FALSE(reading.fault) << stored;
    const Settings& read = reading.pupil.settings;
    EXPECT_EQ(read.beepMode, c.beepMode) << stored;
    EXPECT_EQ(read.musicAfterScores, c.musicOn) << stored;
    EXPECT_EQ(read.scoreSignals, c.signalsOn) << stored;
    EXPECT_EQ(read.keyBlink, c.blinkOn) << stored;
    std::vector<std::string> lines = encodeArchive(reading.pupil);
    EXPECT_EQ(lines[10] + " " + lines[11] + " " + lines[13] + " " + lines[14], c.written) << stored;
    EXPECT_EQ(lines[12] + " " + lines[15] + " " + lines[16], "5 1 0") << stored;
  }
}

TEST(ArchiveCodec, ADamagedArchiveSaysWhereAndWhat) {
  std::string rows;
  for (int i = 0; i < 10; ++i) rows += "0,\"        \",0,0\r\n";
  struct Case {
    std::string bytes;
    std::string description;
  } cases[] = {
      {"1,\"x\",0,0\r\nabc,\"x\",0,0\r\n", "riga 2: un numero atteso non c'è"},
      {"1,\"x\",0,29\r\n", "riga 1: la lezione della riga 1 dei record (29) è fuori dai limiti 0-28"},
      {rows + "2\r\n0\r\n", "il file si interrompe a metà, alla riga 12"},
      {"1,\"x\"", "il file si interrompe a metà, alla riga 1"},
  };
  for (const Case& c : cases) {
    ArchiveReading reading = decodeArchive(c.bytes, {});
    ASSERT_TRUE(reading.fault) << c.bytes;
    EXPECT_EQ(describeFault(*reading.fault), c.description);
  }
  PupilRecord fresh;
  startNewArchive(fresh);
  // The second argument is a new archive's record, and the lesson expected back for an archive
  // that stores none is 1.
  ArchiveReading oldFormat = decodeArchive(rows, fresh);
  EXPECT_FALSE(oldFormat.fault);
  EXPECT_FALSE(oldFormat.hasSettings);
  EXPECT_EQ(oldFormat.pupil.lessonNumber, 1);
}

}  // namespace
}  // namespace quarvento
