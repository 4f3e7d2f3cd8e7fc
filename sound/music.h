#pragma once
// Music macro strings (the notes, octaves, lengths, tempo and modes a tune is written in).

#include <string_view>
#include <vector>

#include "sound/sound_output.h"

namespace quarvento {

enum class Articulation { normal, legato, staccato };

// What a string leaves for the next one: carried from call to call.
struct MusicState {
  int octave = 4;
  int length = 4;
  int tempo = 120;
  Articulation articulation = Articulation::normal;
  bool background = false;
  bool operator==(const MusicState&) const = default;
};

struct ParsedMusic {
  std::vector<Note> notes;  // what sounds, including the notes before an error
  int errorPosition = -1;   // 0-based place of the offending character, -1 when none
};

// Reads a music string from the state it finds, which it updates as it goes; at an error
// it stops, keeping the notes and the state set before the offending character. No note
// lasts longer than kLongestNoteMs: the dot that would make one longer is an error.
ParsedMusic parseMusic(std::string_view music, MusicState& state);

}  // namespace quarvento
