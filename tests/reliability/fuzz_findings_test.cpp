// Inputs the fuzz targets once found failing, kept as ordinary tests.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sound/music.h"

namespace quarvento {
namespace {

// Each dot makes a note half as long again; a long enough run of them once gave a note
// that lasts for ever, and 100 of them one of 1.8e20 ms: a note lasts a minute at most,
// and the dot that would make it longer is the error.
TEST(FuzzFindings, DotsThatWouldMakeANoteLastOverAMinuteAreAnError) {
  const std::string dots(2000, '.');
  const struct {
    std::string music;
    int errorPosition;
    std::size_t notes;
  } cases[] = {
      {"C" + dots, 12, 0},                       // 500 ms, then 1.5 times for each dot
      {"L64 T255 C D" + dots, 32, 1},            // 14.7 ms: the 21st dot passes a minute
      {"P4" + dots, 13, 0},
      {"C" + std::string(100, '.'), 12, 0},
      {"T32 L1 C.....", -1, 1},                  // 7.5 s, five dots: 57 s
      {"T32 L1 C......", 13, 0},
  };
  for (const auto& c : cases) {
    MusicState state;
    ParsedMusic parsed = parseMusic(c.music, state);
    EXPECT_EQ(parsed.errorPosition, c.errorPosition) << c.music.substr(0, 14);
    ASSERT_EQ(parsed.notes.size(), c.notes) << c.music.substr(0, 14);
    for (const Note& note : parsed.notes)
      EXPECT_LE(note.soundMs + note.silenceMs, kLongestNoteMs);
  }
}

}  // namespace
}  // namespace quarvento
