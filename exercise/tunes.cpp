/*
 * Builds music strings for the console and plays them: a tune picked at random, or a speed turned
 * into counted notes. A tune is joined into one string before it is played, so an octave, length
 * or tempo set in one piece still holds in the next, and moving a piece can alter what follows.
 * The speed signals go out string by string, each note string naming its own octave and length.
 */
#include "exercise/tunes.h"

#include <cmath>
#include <span>
#include <string_view>

namespace quarvento {

namespace {

// A tune is a few pieces, some played more than once: `order` lists them 1-based.
struct TuneRecipe {
  std::span<const std::string_view> pieces;
  std::span<const int> order;
};

constexpr std::string_view kTune1Pieces[] = {
    "t180 mb ms O3 p4 l4 c e f l1 g",
    "T180 P4 L4 CEF L2 GECE L1 D. L4 ED L2 C. L4 C L2 EG L4 G L2 F. P4 L4 E F L2 GECD L1 C",
};
constexpr int kTune1Order[] = {1, 1, 2};

constexpr std::string_view kTune2Pieces[] = {
    " O2 T130 MB MN P2",
    "L8 CC L4 DCF L2 E",
    "L8 CC L4 >C<AFED L8 B- B- L4 AFG L2 F",
    "L8 CC>L4 C< AFED L8 B- B- L4 AFG L2F.",
};
constexpr int kTune2Order[] = {1, 2, 2, 3, 2, 2, 4};

constexpr std::string_view kTune3Pieces[] = {
    "MB MS",
    "T140 O4 L4 FFFCDD L2 C L4 AAGG L2 F. L4",
    "C",
    "L8 CC L4 FFF L8 CC L4 FF L2 F",
    "L8 FF L4 F L8 FF L4 F L8 FFFF L4 FFFFFCDD",
    "L2 C L4 AAGG L2 F.",
};
constexpr int kTune3Order[] = {1, 2, 3, 2, 4, 5, 6};

// Piece 2 ends one octave up, in 5, and the `<` that opens piece 3 brings it back to 4, so the two
// fit only in this order.
constexpr std::string_view kTune4Pieces[] = {
    "O4 T120 MB MS",
    "L4 BBB BAG GF+E EGB >EEE EDC C< BA AB>C",
    "<B>C<B>D+C<BBAGGF+EF+F+F+F+GF+ E L2 E",
};
constexpr int kTune4Order[] = {1, 2, 3};

constexpr std::string_view kTune5Pieces[] = {
    "O4 T110 MB MN",
    "L4 FFFG L2 AG L4 FAGG L2 F. P4",
    "L4 GGGG L2 DD L4 G FED L2 C. P4",
};
constexpr int kTune5Order[] = {1, 2, 2, 3, 2};

constexpr std::string_view kTune6Pieces[] = {
    "O4 T160 MB MS",
    "O4 P4 L4 C L8C <AG> L4 C< A. P4",
    "P4 L4 G L8 GEG L4 E D. P4",
    "O4 P4 L4 C O3 L8 AGA L2E P4",
    "P4 O4 L4 C O3 L8 AGE L4 C P2 P4",
};
constexpr int kTune6Order[] = {1, 2, 3, 3, 4, 2, 3, 3, 5};

// Tune n stands at index n - 1. Raising kTuneCount without adding a recipe still compiles and
// leaves an empty tune at the end.
constexpr TuneRecipe kTunes[kTuneCount] = {
    {kTune1Pieces, kTune1Order}, {kTune2Pieces, kTune2Order}, {kTune3Pieces, kTune3Order},
    {kTune4Pieces, kTune4Order}, {kTune5Pieces, kTune5Order}, {kTune6Pieces, kTune6Order},
};

constexpr std::string_view kHundred = "O1 L1 a  p2";
constexpr std::string_view kGapAfterHundreds = "p 2";
constexpr std::string_view kTen = "O3 L4 G. P2";
constexpr std::string_view kGapAfterTens = "P 2";
constexpr std::string_view kUnit = "O4 L8 Af P2";

void playTimes(Console& console, long times, std::string_view music) {
  for (long i = 0; i < times; ++i) console.playTune(music);
}

}  // namespace

std::string tuneText(int tuneNumber) {
  const TuneRecipe& recipe = kTunes[tuneNumber - 1];
  std::string text;
  for (int piece : recipe.order) text += recipe.pieces[piece - 1];
  return text;
}

void playRandomTune(Console& console) {
  // A unit of 0.5 gives floor(3.0) + 1 = 4; the unit must stay below 1, or the number would pass
  // the last tune.
  int tuneNumber = static_cast<int>(std::floor(console.randomUnit() * kTuneCount)) + 1;
  console.playTuneInstead(tuneText(tuneNumber));
}

// The fraction is dropped: 237.6 gives 2, 3 and 7. A zero digit plays no note but keeps its gap,
// so 205 is two low notes, both gaps and five high ones.
void playScoreSignals(Console& console, float speed) {
  long hundreds = static_cast<long>(std::floor(speed / 100));
  long tens = static_cast<long>(std::floor((speed - 100 * hundreds) / 10));
  long units = static_cast<long>(std::floor(speed - (100 * hundreds + 10 * tens)));
  playTimes(console, hundreds, kHundred);
  console.playTune(kGapAfterHundreds);
  playTimes(console, tens, kTen);
  console.playTune(kGapAfterTens);
  playTimes(console, units, kUnit);
}

}  // namespace quarvento
