/*
 * Resets a record in place to a pupil's starting state; the preferences are spelled out because
 * the defaults of Settings have everything off.
 */
#include "pupil/pupil_record.h"

namespace quarvento {

void startNewArchive(PupilRecord& pupil) {
  pupil.scoreTable = ScoreTable{};
  pupil.settings = Settings{.colourMonitor = true,
                            .fullScreen = true,
                            .beepMode = BeepMode::wrongKeysOnly,
                            .musicAfterScores = false,
                            .scoreSignals = false,
                            .keyBlink = true};
  pupil.lessonNumber = kFirstLesson;
}

}  // namespace quarvento
