#pragma once
// The DSA mode's voice in the browser: the page's speech synthesis (web/site/voice.js),
// an Italian voice where the browser has one, the words shown on the page where it has none.

#include "sound/speaker.h"

namespace quarvento {

class WebSpeaker : public Speaker {
 public:
  void say(std::string_view utf8Text) override;
};

}  // namespace quarvento
