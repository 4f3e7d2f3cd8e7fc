// Inputs the fuzz targets once found failing, kept as ordinary tests.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/music.h"

namespace quarvento {
namespace {

// Each dot makes a note half as long again; a long enough run of them once gave a note
// that lasts for ever, which no clock or sound card can wait for.
TEST(FuzzFindings, SoManyDotsThatANoteWouldLastForEverAreAnError) {
  const std::string dots(2000, '.');
  const struct {
    std::string music;
    int errorPosition;
    std::size_t notes;
  } cases[] = {
      {"C" + dots, 1, 0},
      {"L64 T255 C D" + dots, 12, 1},
      {"P4" + dots, 2, 0},
      {"C" + std::string(100, '.'), -1, 1},
  };
  for (const auto& c : cases) {
    MusicState state;
    ParsedMusic parsed = parseMusic(c.music, state);
    EXPECT_EQ(parsed.errorPosition, c.errorPosition) << c.music.substr(0, 14);
    ASSERT_EQ(parsed.notes.size(), c.notes) << c.music.substr(0, 14);
    for (const Note& note : parsed.notes)
      EXPECT_TRUE(std::isfinite(note.soundMs) && std::isfinite(note.silenceMs));
  }
}

}  // namespace
}  // namespace quarvento
