#pragma once
// A voice that reads text aloud, for the pupils of the DSA mode: the seam between the
// screens and a speech synthesiser, which plays through the program's sound output.

#include <string_view>

namespace quarvento {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Reads the text (UTF-8) aloud after anything still being said; returns once it is
  // queued. Silent where no synthesiser can be loaded.
  virtual void say(std::string_view utf8Text) = 0;
};

}  // namespace quarvento
