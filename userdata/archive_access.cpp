#include "userdata/archive_access.h"

#include <initializer_list>

#include "console/console_error.h"
#include "session/failure_location.h"

namespace quarvento {
namespace {

// A folder the pupil may not write can still hold an archive the pupil may write, which is
// then written in place: its own inode is the lock there. Where nothing could be saved at
// all there is nothing to protect: the check that follows tells the pupil.
struct ArchiveLock {
  bool heldElsewhere = false;
  std::unique_ptr<StorageLock> lock;
};

ArchiveLock lockArchive(Storage& storage, const std::string& archive) {
  std::unique_ptr<StorageLock> lock;
  try {
    lock = storage.tryLock(lockFileNameFor(archive));
  } catch (const ConsoleError& failure) {
    if (!storage.exists(archive) || !storage.canReplace(archive)) return {};
    lock = storage.tryLock(archive);
  }
  return {.heldElsewhere = lock == nullptr, .lock = std::move(lock)};
}

// Lines short enough for the title screen's frame (from column 6) and for a reader's line.
void tellPupil(ProgramState& state, std::initializer_list<std::string_view> lines) {
  Console& console = state.console;
  int row = 11;
  int column = state.speech() ? 2 : 6;
  if (state.speech()) console.clearScreen();
  for (std::string_view line : lines) {
    console.locate(row++, column);
    console.print(line);
  }
  console.locate(row + 1, column);
  console.print("Premi un tasto.");
  console.awaitKey();
  console.clearScreen();
}

}  // namespace

bool takeArchiveForSession(ProgramState& state) {
  state.archiveLock.reset();
  ArchiveLock taken;
  try {
    taken = lockArchive(state.console.storage(), state.archiveFileName);
  } catch (ConsoleError& failure) {
    failure.location = location::kReadingArchive;
    throw;
  }
  if (taken.heldElsewhere) {
    tellPupil(state, {"L'archivio " + state.archiveFileName, "\x8A gi\x85 aperto in un'altra",
                      "finestra. Chiudila, oppure", "scrivi un altro nome."});
    return false;
  }
  state.archiveLock = std::move(taken.lock);
  return true;
}

bool archiveCanBeSaved(ProgramState& state) {
  const std::string& archive = state.archiveFileName;
  if (state.console.storage().canReplace(archive)) return true;
  tellPupil(state, {"Non posso salvare " + archive + ":", "la cartella o il file sono",
                    "protetti in scrittura.", "Chiedi aiuto all'insegnante."});
  return false;
}

}  // namespace quarvento
