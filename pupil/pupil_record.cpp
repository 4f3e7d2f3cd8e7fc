#include "pupil/pupil_record.h"

namespace quarvento {

void startNewArchive(PupilRecord& pupil) {
  pupil.scoreTable = ScoreTable{};
  pupil.settings = Settings{.colourMonitor = 1,
                            .fullScreen = 1,
                            .beepMode = 2,
                            .musicAfterScores = 0,
                            .scoreSignals = 0,
                            .keyBlink = 1};
  pupil.lessonNumber = kFirstLesson;
}

}  // namespace quarvento
