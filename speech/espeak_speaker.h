#pragma once
// Italian speech through Debian's espeak-ng library, its samples through the program's
// sound output, so they mix with the answers to the keys and a disk driver records them.
//
// The library is loaded (dlopen) at the first phrase said, so a program whose pupil is not
// in the DSA mode never loads it; without it the program stays silent and runs the same.

#include <string_view>

#include "sound/sound_output.h"
#include "sound/speaker.h"

namespace quarvento {

class EspeakSpeaker : public Speaker {
 public:
  explicit EspeakSpeaker(SoundOutput& output) : output_(output) {}
  void say(std::string_view utf8Text) override;

 private:
  SoundOutput& output_;
};

}  // namespace quarvento
