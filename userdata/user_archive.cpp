#include "userdata/user_archive.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

#include "keyboard/keyboard_picture.h"
#include "userdata/archive_access.h"

namespace quarvento {
namespace {

constexpr int kSmallest16Bit = -32768, kLargest16Bit = 32767;

// A value as the file holds it, also one too large for the program's numbers.
std::string valueText(double value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// What a read leaves in the program: applied only once the file has been read without fault.
struct ArchiveContents {
  ScoreTable scoreTable;
  Settings settings;
  std::int16_t lessonNumber;
};

// Values of a damaged archive stop the program with the file's name and what is wrong,
// before they can reach a table or a colour.
class ArchiveReader {
 public:
  ArchiveReader(Console& console, std::string fileName)
      : console_(console), fileName_(std::move(fileName)) {}

  float real(const std::string& what) {
    double value = console_.readNumberField();
    if (std::fabs(value) > FLT_MAX) fail(error::kOverflow, what, value, "è troppo grande");
    return static_cast<float>(value);
  }

  std::int16_t whole(const std::string& what) {
    double value = console_.readNumberField();
    if (value != std::trunc(value))
      fail(error::kTypeMismatch, what, value, "non è un numero intero");
    if (value < kSmallest16Bit || value > kLargest16Bit)
      fail(error::kOverflow, what, value, "non sta in un intero a 16 bit");
    return static_cast<std::int16_t>(value);
  }

  std::int16_t wholeWithin(const std::string& what, int low, int high) {
    std::int16_t value = whole(what);
    if (value < low || value > high)
      fail(error::kOverflow, what, value,
           "è fuori dai limiti " + valueText(low) + "-" + valueText(high));
    return value;
  }

  std::string text() { return console_.readField(); }
  bool atEnd() const { return console_.atEnd(); }

 private:
  [[noreturn]] void fail(int number, const std::string& what, double value,
                         const std::string& why) {
    throw ConsoleError(number, fileName_, what + " (" + valueText(value) + ") " + why);
  }

  Console& console_;
  std::string fileName_;
};

std::string scoreRowName(int row) { return " della riga " + valueText(row) + " dei record"; }

// Rows 1 to 10, then the seven settings; a file that ends right after a score row keeps
// the rest as it was.
ArchiveContents readContents(ArchiveReader& reader, ArchiveContents contents) {
  for (int row = 1; row <= kScoreRows; ++row) {
    ScoreEntry& entry = contents.scoreTable[row - 1];
    entry.speed = reader.real("la velocità" + scoreRowName(row));
    entry.date = reader.text();
    entry.errors = reader.real("il numero di errori" + scoreRowName(row));
    entry.lesson = reader.wholeWithin("la lezione" + scoreRowName(row), 0, kLessonCount);
    if (reader.atEnd()) return contents;
  }
  Settings& settings = contents.settings;
  settings.beepMode = reader.real("il segnale acustico");
  settings.musicAfterScores = reader.whole("la scelta della musichetta");
  contents.lessonNumber = reader.wholeWithin("il numero della lezione", 1, kLessonCount);
  settings.scoreSignals = reader.whole("la scelta dei segnali sonori");
  settings.keyBlink = reader.whole("la scelta del lampeggio dei tasti");
  settings.colourMonitor = reader.wholeWithin("il tipo di monitor", 0, 1);
  settings.fullScreen = reader.wholeWithin("la scelta dello schermo", 0, 1);
  return contents;
}

// False when the archive does not exist.
bool openArchive(ProgramState& state) {
  try {
    state.console.openText('I', state.archiveFileName);
    return true;
  } catch (const ConsoleError& failure) {
    if (failure.errorNumber != error::kFileNotFound) throw;
    return false;
  }
}

// Waits for s or n in either case; true for s.
bool answeredYes(Console& console) {
  for (;;) {
    std::string key = console.readKey();
    if (key == "s" || key == "S") return true;
    if (key == "n" || key == "N") return false;
  }
}

bool pupilWantsNewArchive(ProgramState& state) {
  Console& console = state.console;
  if (state.speech()) {
    console.clearScreen();
    const std::string missing = "Non esiste un archivio col nome " + state.pupilName;
    console.locate(11, 2);
    console.printLine(missing);
    console.pauseSeconds(3);
    // A long name wraps: the question goes on the row after the one the name ends on.
    int lastRow = 11 + static_cast<int>(missing.size()) / console.width();
    console.locate(std::min(lastRow + 1, kRows), 2);
    console.printLine("Vuoi aprirne uno nuovo? (si / no)");
  } else {
    console.locate(11, 6);
    console.print("Non esiste un archivio");
    console.locate(12, 6);
    console.printLine("intestato a " + state.pupilName);
    console.locate(14, 6);
    console.printLine("Vuoi aprirne uno nuovo? (s/n)");
  }
  return answeredYes(console);
}

void announceNewArchive(Console& console) {
  // The blanked rows end in the last cell of row 6: an empty row 7, then the message.
  console.locate(7, 1);
  console.printLine();
  console.printLine("L'archivio nuovo \x8A stato creato");
  console.pauseSeconds(2);
}

void greetPupil(ProgramState& state) {
  Console& console = state.console;
  console.pauseSeconds(2);
  console.locate(13, 6);
  console.printLine(state.pupilName + " attenzione!");
  console.pauseSeconds(3);
  console.locate(14, 6);
  console.printLine("Quarvento \x8A in partenza!");
  console.pauseSeconds(3);
}

void readOpenArchive(ProgramState& state) {
  ArchiveReader reader(state.console, state.archiveFileName);
  ArchiveContents read = readContents(
      reader, {.scoreTable = state.scoreTable, .settings = state.settings,
               .lessonNumber = state.lessonNumber});
  state.scoreTable = read.scoreTable;
  state.settings = read.settings;
  // An archive of only the score rows sets no lesson; a lesson never set is the first one.
  state.lessonNumber = read.lessonNumber == 0 ? kFirstLesson : read.lessonNumber;
  state.console.closeText();
  state.console.clearScreen();
}

}  // namespace

bool readUserArchive(ProgramState& state) {
  Console& console = state.console;
  if (!takeArchiveForSession(state)) return false;
  try {
    bool found = openArchive(state);
    if (!archiveCanBeSaved(state)) {
      console.closeText();
      return false;
    }
    if (!found) {
      if (!pupilWantsNewArchive(state)) {
        console.clearScreen();
        return false;
      }
      clearTopRows(state);
      createUserArchive(state);
      if (state.speech()) announceNewArchive(console);
      console.openText('I', state.archiveFileName);
    }
    if (state.speech()) greetPupil(state);
    readOpenArchive(state);
    return true;
  } catch (ConsoleError& failure) {
    if (failure.location == 0) failure.location = location::kReadingArchive;
    throw;
  }
}

void writeUserArchive(ProgramState& state) {
  Console& console = state.console;
  try {
    console.closeText();
    // The console writes a temporary file and renames it over the archive on closing,
    // so a failure never leaves a half-written archive.
    console.openText('O', state.archiveFileName);
    for (const ScoreEntry& entry : state.scoreTable)
      console.writeFields({entry.speed, std::string_view(entry.date), entry.errors,
                           static_cast<double>(entry.lesson)});
    const Settings& settings = state.settings;
    for (double value :
         {static_cast<double>(settings.beepMode), static_cast<double>(settings.musicAfterScores),
          static_cast<double>(state.lessonNumber), static_cast<double>(settings.scoreSignals),
          static_cast<double>(settings.keyBlink), static_cast<double>(settings.colourMonitor),
          static_cast<double>(settings.fullScreen)})
      console.writeFields({value});
    console.closeText();
  } catch (ConsoleError& failure) {
    failure.location = location::kWritingArchive;
    throw;
  }
}

void createUserArchive(ProgramState& state) {
  startNewArchive(state);
  writeUserArchive(state);
}

std::array<std::string, 2> failureLines(const ConsoleError& failure) {
  int where = failure.location != 0 ? failure.location : location::kElsewhere;
  return {" errore n." + formatNumber(failure.errorNumber), "alla riga n." + formatNumber(where)};
}

void fatalError(ProgramState& state, const ConsoleError& failure) {
  Console& console = state.console;
  for (const std::string& line : failureLines(failure)) console.printLine(line);
  console.show();
}

}  // namespace quarvento
