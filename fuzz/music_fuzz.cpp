// Any music string gives notes that can be played: frequencies and durations finite, not
// negative and no longer than a note may last, each taken whole by the sequencer with its
// frames in [-1, 1]; an error place within the string or just past its end, and a state
// every later string can start from.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "sound/music.h"
#include "sound/note_sequencer.h"

namespace {

using namespace quarvento;

void require(bool condition) {
  if (!condition) std::abort();
}

bool finiteAndNotNegative(double value) { return std::isfinite(value) && value >= 0; }

void checkState(const MusicState& state) {
  require(state.octave >= 0 && state.octave <= 6);
  require(state.length >= 1 && state.length <= 64);
  require(state.tempo >= 32 && state.tempo <= 255);
}

// A sequencer at a low rate keeps the check quick; a minute's note is 60 000 frames.
constexpr int kCheckRate = 1000;

void checkPlayable(const Note& note) {
  NoteSequencer sequencer(kCheckRate);
  require(sequencer.queue(Voice::music, {note}) == 1);
  double seconds = (note.soundMs + note.silenceMs) / 1000;
  require(std::fabs(sequencer.queuedSeconds(Voice::music) - seconds) <= 1.0 / kCheckRate);
  float frames[256];
  while (sequencer.queuedFrames() > 0) {
    sequencer.render(frames, std::size(frames));
    for (float frame : frames) require(std::isfinite(frame) && std::fabs(frame) <= 1);
  }
}

void checkParsed(const ParsedMusic& parsed, std::string_view music, const MusicState& state) {
  for (const Note& note : parsed.notes) {
    require(finiteAndNotNegative(note.frequencyHz));
    require(finiteAndNotNegative(note.soundMs));
    require(finiteAndNotNegative(note.silenceMs));
    require(note.soundMs + note.silenceMs <= kLongestNoteMs);
    checkPlayable(note);
  }
  // A string that ends where a number must follow fails just past its last character.
  require(parsed.errorPosition >= -1);
  require(parsed.errorPosition <= static_cast<int>(music.size()));
  checkState(state);
}

}  // namespace

// The input is cut in two at its first byte's value, so that the state one string leaves is
// tried as the start of the next, as the program's tunes do.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
  MusicState state;
  for (std::string_view music : {bytes.substr(0, cut), bytes.substr(cut)}) {
    ParsedMusic parsed = parseMusic(music, state);
    checkParsed(parsed, music, state);
  }
  return 0;
}
