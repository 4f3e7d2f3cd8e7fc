#pragma once
// The pupil's history: one line per phrase exercise in a file beside the archive, with the
// archive's 8-character base name and the extension ".sto". The archive does not change.
//
// A line, code page 437, fields separated by ";" and ended by CR LF:
//   Q1;date;time;lesson;length;seconds;speed;errors;table;valid;review;name;wrong;phrase
// Q1 names this layout. date dd/mm/yyyy, time hh:mm:ss, seconds with a dot and two
// decimals, table/valid/review 1 or 0 (entered the table of the ten best; a result a person
// can type; a review phrase). name is the pupil's name as typed. wrong lists the wrong keys
// in the order typed, "expected>typed" pairs separated by "," (at most kMaxWrongKeysKept;
// errors keeps the full count). phrase is the phrase as typed, so that how often each key
// was expected can be counted. In name, wrong and phrase every byte below 32, 127 and
// % ; , > is written as %XX (two capital hex digits); other bytes are kept as they are.
// A line of a phrase typed in the DSA mode (pupil/dsa_mode.h) has one field more at its
// end, "dsa": the speed and seconds are kept there as ever, but that pupil was shown no
// clock, so readers give such lines by accuracy, never ranked by speed. Every other line
// is written as it always was. These lines are also the DSA pupil's table of the best and
// progress (pupil/accuracy.h): no file of its own is kept for them, and the archive's table
// of speeds never takes such a line.
// A last line without its line end (the program was stopped while appending) is ignored.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/field_reader.h"  // newestLines, to trim a history

namespace quarvento {

inline constexpr std::string_view kHistoryExtension = ".sto";
inline constexpr std::size_t kMaxWrongKeysKept = 60;
// Past the limit the file is rewritten with its newest lines only, so that a year of daily
// lessons (some 2000 lines of about 100 bytes) is always there whole.
inline constexpr std::size_t kHistoryLimitBytes = 512 * 1024;
inline constexpr std::size_t kHistoryKeptBytes = 384 * 1024;

struct WrongKey {
  std::string expected;  // code page 437; the Enter is "\r"
  std::string typed;     // the key as read, two characters for a function key
  bool operator==(const WrongKey&) const = default;
};

struct HistoryEntry {
  std::string date;  // dd/mm/yyyy
  std::string time;  // hh:mm:ss
  int lesson = 0;
  int length = 0;  // characters of the phrase, a final Enter included
  double seconds = 0;
  int speed = 0;  // keystrokes a minute
  int errors = 0;
  bool enteredTable = false;
  bool valid = true;
  bool review = false;
  std::string pupilName;  // code page 437
  std::vector<WrongKey> wrongKeys;
  std::string phrase;  // code page 437
  bool dsa = false;    // typed in the DSA mode, with no clock shown
  bool operator==(const HistoryEntry&) const = default;
};

// The history file beside an archive: abcdefgh.rec gives abcdefgh.sto.
std::string historyFileName(std::string_view archiveFileName);

// hh:mm:ss of a time of day given in seconds since midnight.
std::string timeOfDayText(double secondsSinceMidnight);

// One whole line, its CR LF included.
std::string encodeHistoryLine(const HistoryEntry& entry);

// A line without its line end; nothing when it is not a history line of a known layout.
std::optional<HistoryEntry> decodeHistoryLine(std::string_view line);

struct HistoryReading {
  std::vector<HistoryEntry> entries;  // oldest first
  int damagedLines = 0;               // lines that could not be read, left out
};

HistoryReading decodeHistory(std::string_view bytes);

}  // namespace quarvento
