#pragma once
// Sound in the browser. For now silent, but it keeps the time the notes would take, so the
// program runs as with sound (a foreground tune still takes as long).

#include <vector>

#include "console/device.h"

namespace quarvento {

class WebSound : public SoundOutput {
 public:
  WebSound() = default;

  void queueNotes(Voice voice, const std::vector<Note>& notes) override;
  void replaceNotes(Voice voice, const std::vector<Note>& notes) override;
  double queuedSeconds(Voice voice) override;

 private:
  double& endOf(Voice voice) { return ends_[static_cast<int>(voice)]; }

  double ends_[kVoiceCount] = {};  // when each voice falls silent, on the steady clock
};

}  // namespace quarvento
