/*
 * Settles whether a pupil may work in the named archive, by asking the storage, the history and
 * sometimes the pupil. The checks are separate calls that take the archive's name from the program
 * state; one that refuses has already told the pupil why, so the caller needs only the false. Only
 * takeArchiveForSession stores anything in that state: it leaves the lock in the session, which
 * owns it from then on.
 */
#include "userdata/archive_access.h"

#include <initializer_list>
#include <optional>

#include "console/console_error.h"
#include "pupil/history_format.h"
#include "userdata/pupil_history.h"
#include "session/failure_location.h"

namespace quarvento {
namespace {

// Where nothing could be saved at all there is nothing to protect: the check that follows
// tells the pupil.
struct ArchiveLock {
  bool heldElsewhere = false;
  std::unique_ptr<StorageLock> lock;
};

ArchiveLock lockArchive(Storage& storage, const std::string& archive) {
  std::unique_ptr<StorageLock> lock;
  try {
    lock = storage.lockFor(archive);
  } catch (const ConsoleError&) {
    // No lock could be made, which is not a refusal: takeArchiveForSession then gives true with an
    // empty archiveLock.
    return {};
  }
  // Members are initialised in the order written, so lock is compared with null before the move
  // empties it.
  return {.heldElsewhere = lock == nullptr, .lock = std::move(lock)};
}

// Lines short enough for the title screen's frame (from column 6) and for a reader's line.
void tellPupil(const Session& session, std::initializer_list<std::string_view> lines) {
  Console& console = session.console;
  int row = 11;
  int column = session.speech() ? 2 : 6;
  if (session.speech()) console.clearScreen();
  for (std::string_view line : lines) {
    console.locate(row++, column);
    console.print(line);
  }
  // After three lines from row 11 the counter stands at 14, so the prompt goes to row 15 with one
  // row left empty.
  console.locate(row + 1, column);
  console.print("Premi un tasto.");
  console.awaitKey();
  console.clearScreen();
}

// Who last worked in the archive, as the history keeps the name typed; nothing for an
// archive without a (readable) history.
std::optional<std::string> lastPupilOf(Storage& storage, const std::string& archive) {
  std::optional<HistoryEntry> last = lastHistoryEntry(storage, archive);
  if (!last) return std::nullopt;
  return last->pupilName;
}

}  // namespace

bool isOwnArchive(const ProgramState& state) {
  const PupilRecord& pupil = state.pupil;
  std::optional<std::string> owner = lastPupilOf(state.session.console.storage(), pupil.archiveFileName);
  // The names are compared exactly, so "Anna" after "anna" is asked; an archive without a history
  // passes unasked.
  if (!owner || *owner == pupil.pupilName) return true;
  constexpr std::size_t kShownName = 22;
  Console& console = state.session.console;
  int column = state.session.speech() ? 2 : 6;
  if (state.session.speech()) console.clearScreen();
  console.locate(11, column);
  console.print("L'archivio " + state.pupil.archiveFileName);
  console.locate(12, column);
  console.print("\x8A di " + owner->substr(0, kShownName) + ".");
  console.locate(14, column);
  console.print(state.session.speech() ? "Sei tu? (si / no)" : "Sei tu? (s/n)");
  bool same = console.awaitYes();
  console.clearScreen();
  if (same) return true;
  tellPupil(state.session,
            {"Allora scrivi un nome", "diverso nelle prime 8 lettere,", "per avere un archivio tuo."});
  return false;
}

bool takeArchiveForSession(ProgramState& state) {
  // Let go before the new lock is asked for: the session's own lock on the same archive could
  // otherwise look like another window's. After a refusal the session therefore holds none.
  state.session.archiveLock.reset();
  ArchiveLock taken;
  try {
    taken = lockArchive(state.session.console.storage(), state.pupil.archiveFileName);
  } catch (ConsoleError& failure) {
    failure.location = location::kReadingArchive;
    throw;
  }
  if (taken.heldElsewhere) {
    tellPupil(state.session, {"L'archivio " + state.pupil.archiveFileName, "\x8A gi\x85 aperto in un'altra",
                              "finestra. Chiudila, oppure", "scrivi un altro nome."});
    return false;
  }
  state.session.archiveLock = std::move(taken.lock);
  return true;
}

bool folderTakesArchiveName(const ProgramState& state) {
  if (state.session.console.storage().acceptsName(state.pupil.archiveFileName)) return true;
  tellPupil(state.session, {"La cartella non accetta il nome", state.pupil.archiveFileName + " per un file.",
                            "Scrivi un nome senza i segni", "? : * < > | \" \\"});
  return false;
}

bool archiveCanBeSaved(const ProgramState& state) {
  Storage& storage = state.session.console.storage();
  const std::string history = historyFileName(state.pupil.archiveFileName);
  for (const std::string& file : {state.pupil.archiveFileName, history}) {
    // A history that cannot be replaced is passed over only while it does not exist; a
    // write-protected one refuses the archive even when the archive itself could be saved.
    if (storage.canReplace(file) || (file == history && !storage.exists(history))) continue;
    tellPupil(state.session, {"Non posso salvare " + file + ":", "la cartella o il file sono",
                              "protetti in scrittura.", "Chiedi aiuto all'insegnante."});
    return false;
  }
  return true;
}

}  // namespace quarvento
