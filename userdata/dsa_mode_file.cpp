#include "userdata/dsa_mode_file.h"

#include "console/console_error.h"
#include "pupil/dsa_mode.h"
#include "session/failure_location.h"
#include "userdata/user_archive.h"

namespace quarvento {
namespace {

// Missing or unreadable: the mode off, the cream background.
std::string readDsaModeFile(ProgramState& state) {
  Storage& storage = state.console.storage();
  std::string name = dsaModeFileName(state.archiveFileName);
  try {
    return storage.exists(name) ? storage.readWhole(name) : std::string();
  } catch (const ConsoleError&) {
    return {};  // a file that cannot be read leaves the mode off, as without one
  }
}

void saveDsaMode(ProgramState& state) {
  try {
    state.console.storage().replaceWhole(dsaModeFileName(state.archiveFileName), encodeDsaMode(state.dsa, state.dsaBackground));
  } catch (ConsoleError& failure) {
    failure.location = location::kWritingArchive;
    throw;
  }
}

}  // namespace

void takeDsaMode(ProgramState& state) {
  std::string bytes = readDsaModeFile(state);
  state.dsa = decodeDsaMode(bytes);
  state.dsaBackground = decodeDsaBackground(bytes);
  if (state.dsaAsked && !state.dsa) setDsaMode(state, true);
}

void setDsaMode(ProgramState& state, bool on, DsaBackground background) {
  bool turnedOn = on && !state.dsa;
  state.dsa = on;
  state.dsaBackground = background;
  saveDsaMode(state);
  if (turnedOn && state.settings.beepMode != 0) {
    state.settings.beepMode = 0;
    writeUserArchive(state);
  }
}

}  // namespace quarvento
