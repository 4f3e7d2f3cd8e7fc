#include "userdata/dsa_mode_file.h"

#include "console/console_error.h"
#include "pupil/dsa_mode.h"
#include "session/failure_location.h"
#include "userdata/user_archive.h"

namespace quarvento {
namespace {

bool readDsaMode(ProgramState& state) {
  Storage& storage = state.session.console.storage();
  std::string name = dsaModeFileName(state.pupil.archiveFileName);
  try {
    return storage.exists(name) && decodeDsaMode(storage.readWhole(name));
  } catch (const ConsoleError&) {
    return false;  // a file that cannot be read leaves the mode off, as without one
  }
}

void saveDsaMode(ProgramState& state) {
  try {
    state.session.console.storage().replaceWhole(dsaModeFileName(state.pupil.archiveFileName), encodeDsaMode(state.session.dsa));
  } catch (ConsoleError& failure) {
    failure.location = location::kWritingArchive;
    throw;
  }
}

}  // namespace

void takeDsaMode(ProgramState& state) {
  state.session.dsa = readDsaMode(state);
  if (state.session.dsaAsked && !state.session.dsa) setDsaMode(state, true);
}

void setDsaMode(ProgramState& state, bool on) {
  bool turnedOn = on && !state.session.dsa;
  state.session.dsa = on;
  saveDsaMode(state);
  if (turnedOn && state.pupil.settings.beepMode != 0) {
    state.pupil.settings.beepMode = 0;
    writeUserArchive(state);
  }
}

}  // namespace quarvento
