#include "userdata/user_archive.h"

#include <algorithm>
#include <optional>
#include <string>

#include "console/console_error.h"
#include "console/cp437.h"
#include "keyboard/keyboard_picture.h"
#include "pupil/archive_format.h"
#include "userdata/archive_access.h"
#include "userdata/dsa_mode_file.h"
#include "userdata/pupil_history.h"

namespace quarvento {
namespace {

int errorNumberOf(const ArchiveFault& fault) {
  switch (fault.kind) {
    case ArchiveFault::Kind::notANumber: return error::kTypeMismatch;
    case ArchiveFault::Kind::tooLarge: return error::kOverflow;
    case ArchiveFault::Kind::endsEarly: break;
  }
  return error::kInputPastEnd;
}

// The archive's bytes as they are now; nothing when the archive does not exist.
std::optional<std::string> readArchiveBytes(ProgramState& state) {
  try {
    return state.session.console.storage().readWhole(state.pupil.archiveFileName);
  } catch (const ConsoleError& failure) {
    if (failure.errorNumber != error::kFileNotFound) throw;
    return std::nullopt;
  }
}

bool pupilWantsNewArchive(ProgramState& state) {
  Console& console = state.session.console;
  if (state.session.speech()) {
    console.clearScreen();
    const std::string missing = "Non esiste un archivio col nome " + state.pupil.pupilName;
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
    console.printLine("intestato a " + state.pupil.pupilName);
    console.locate(14, 6);
    console.printLine("Vuoi aprirne uno nuovo? (s/n)");
    // The cursor waits for the answer inside the frame, under the question.
    console.locate(15, 6);
  }
  return console.awaitYes();
}

void announceNewArchive(Console& console) {
  // The blanked rows end in the last cell of row 6: an empty row 7, then the message.
  console.locate(7, 1);
  console.printLine();
  console.printLine("L'archivio nuovo \x8A stato creato");
  console.pauseSeconds(2);
}

void greetPupil(ProgramState& state) {
  Console& console = state.session.console;
  console.pauseSeconds(2);
  console.locate(13, 6);
  console.printLine(state.pupil.pupilName + " attenzione!");
  console.pauseSeconds(3);
  console.locate(14, 6);
  console.printLine("Quarvento \x8A in partenza!");
  console.pauseSeconds(3);
}

// Values of a damaged archive stop the program with the file's name and what is wrong,
// before they can reach a table or a colour; a file that ends right after a score row
// keeps the rest as it was.
void takeArchive(ProgramState& state, const std::string& bytes) {
  ArchiveReading reading = decodeArchive(bytes, state.pupil);
  if (reading.fault)
    throw ConsoleError(errorNumberOf(*reading.fault), state.pupil.archiveFileName, reading.fault->detail);
  state.pupil.scoreTable = reading.pupil.scoreTable;
  state.pupil.settings = reading.pupil.settings;
  // An archive of only the score rows sets no lesson; a lesson never set is the first one.
  state.pupil.lessonNumber =
      reading.pupil.lessonNumber == 0 ? kFirstLesson : reading.pupil.lessonNumber;
  state.session.console.clearScreen();
}

// A result of the history as the table holds it.
ScoreEntry scoreEntryOf(const HistoryEntry& entry) {
  return ScoreEntry{.speed = static_cast<float>(entry.speed),
                    .date = entry.date,
                    .errors = static_cast<float>(entry.errors),
                    .lesson = static_cast<std::int16_t>(entry.lesson)};
}

// An equal result in the table may be an earlier one of the same speed, day, errors and
// lesson. Every earlier equal result that entered the table is still in it (a result only
// enters over a slower one, so none of them can have been pushed out before the last came),
// so the last is missing when the table holds fewer of them than the history.
bool tableHoldsLastResult(ProgramState& state, const ScoreEntry& result) {
  const ScoreTable& table = state.pupil.scoreTable;
  auto inTable = std::count(table.begin(), table.end(), result);
  if (inTable == 0) return false;
  std::ptrdiff_t entered = 0;
  Storage& storage = state.session.console.storage();
  for (const HistoryEntry& entry : readPupilHistory(storage, state.pupil.archiveFileName)) {
    if (!entry.enteredTable || !entry.valid || entry.review) continue;
    entered += scoreEntryOf(entry) == result;
  }
  return inTable >= entered;
}

// The history's line is written before the archive (writeUserArchive): a program stopped
// between the two leaves a result that entered the table in the history alone. It goes into
// the table now, as the pupil saw it saved; one already there, or pushed out since by
// faster ones, is left as it is.
void restoreLastResult(ProgramState& state) {
  std::optional<HistoryEntry> last = lastHistoryEntry(state.session.console.storage(), state.pupil.archiveFileName);
  if (!last || !last->enteredTable || !last->valid || last->review) return;
  ScoreEntry result = scoreEntryOf(*last);
  ScoreTable& table = state.pupil.scoreTable;
  if (result.speed <= table.back().speed || tableHoldsLastResult(state, result)) return;
  table.back() = result;
  std::stable_sort(table.begin(), table.end(),
                   [](const ScoreEntry& a, const ScoreEntry& b) { return a.speed > b.speed; });
  writeUserArchive(state.session.console.storage(), state.pupil);
}

}  // namespace

bool readUserArchive(ProgramState& state) {
  Console& console = state.session.console;
  if (!takeArchiveForSession(state)) return false;
  try {
    console.storage().removeOldTemporaries();
    if (!folderTakesArchiveName(state)) return false;
    std::optional<std::string> bytes = readArchiveBytes(state);
    if (!archiveCanBeSaved(state) || (bytes && !isOwnArchive(state))) return false;
    if (!bytes) {
      if (!pupilWantsNewArchive(state)) {
        console.clearScreen();
        return false;
      }
      clearTopRows(state.session.console);
      createUserArchive(state.session.console.storage(), state.pupil);
      if (state.session.speech()) announceNewArchive(console);
      bytes = console.storage().readWhole(state.pupil.archiveFileName);
    }
    if (state.session.speech()) greetPupil(state);
    takeArchive(state, *bytes);
    restoreLastResult(state);
    takeDsaMode(state);
    return true;
  } catch (ConsoleError& failure) {
    if (failure.location == 0) failure.location = location::kReadingArchive;
    throw;
  }
}

void writeUserArchive(Storage& storage, const PupilRecord& pupil) {
  TextFile archive = TextFile::toWrite(pupil.archiveFileName);
  for (const std::string& line : encodeArchive(pupil)) archive.writeLine(line);
  try {
    archive.save(storage);
  } catch (ConsoleError& failure) {
    failure.location = location::kWritingArchive;
    throw;
  }
}

void createUserArchive(Storage& storage, PupilRecord& pupil) {
  startNewArchive(pupil);
  writeUserArchive(storage, pupil);
}

}  // namespace quarvento
