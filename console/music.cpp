/*
 * Answers with a default ParsedMusic, leaving the text and state untouched.
 */
#include "console/music.h"

namespace quarvento {

ParsedMusic parseMusic(std::string_view, MusicState&) { return {}; }

}  // namespace quarvento
