/*
 * Carries a pupil's DSA switch and background between the session and a file named from the
 * archive. Turning the mode on can also change the pupil's settings, and that path writes the
 * archive as well.
 */
#include "userdata/dsa_mode_file.h"

#include "console/console_error.h"
#include "pupil/dsa_mode.h"
#include "session/failure_location.h"
#include "userdata/user_archive.h"

namespace quarvento {
namespace {

// Missing or unreadable: the mode off, the cream background.
std::string readDsaModeFile(const ProgramState& state) {
  Storage& storage = state.session.console.storage();
  std::string name = dsaModeFileName(state.pupil.archiveFileName);
  try {
    return storage.exists(name) ? storage.readWhole(name) : std::string();
  } catch (const ConsoleError&) {
    return {};  // a file that cannot be read leaves the mode off, as without one
  }
}

void saveDsaMode(const ProgramState& state) {
  try {
    state.session.console.storage().replaceWhole(dsaModeFileName(state.pupil.archiveFileName), encodeDsaMode(state.session.dsa, state.session.dsaBackground));
  } catch (ConsoleError& failure) {
    failure.location = location::kWritingArchive;
    throw;
  }
}

}  // namespace

void takeDsaMode(ProgramState& state) {
  std::string bytes = readDsaModeFile(state);
  state.session.dsa = decodeDsaMode(bytes);
  state.session.dsaBackground = decodeDsaBackground(bytes);
  // Only a mode not yet on is switched, so a tone the pupil has turned on again survives a later
  // start. The background just decoded is kept.
  if (state.session.dsaAsked && !state.session.dsa) setDsaMode(state, true);
}

void setDsaMode(ProgramState& state, bool on, DsaBackground background) {
  // Worked out before dsa is overwritten: a call that only changes the background of a mode
  // already on leaves the beep alone.
  bool turnedOn = on && !state.session.dsa;
  state.session.dsa = on;
  state.session.dsaBackground = background;
  saveDsaMode(state);
  if (turnedOn && state.pupil.settings.beepMode != BeepMode::off) {
    state.pupil.settings.beepMode = BeepMode::off;
    writeUserArchive(state.session.console.storage(), state.pupil);
  }
}

}  // namespace quarvento
