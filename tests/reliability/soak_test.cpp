// A long run on the headless console: 10 000 phrases and 1 000 drill series by one pupil in
// one run, with the heap and the stack as deep at the end as after the first thousand.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>

#include "exercise/preliminary_exercise.h"
#include "navigation/navigation.h"
#include "tests/reliability/support.h"

// Under a sanitizer, malloc is the sanitizer's own and glibc's figures stay empty: its
// allocator tells what it holds.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#include <sanitizer/allocator_interface.h>
#define QUARVENTO_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace quarvento::reliability {
namespace {

constexpr int kSoakPhrases = 10'000;
constexpr int kSeries = 1'000;
constexpr int kPhrasesPerVisit = 10;  // then one drill series
constexpr int kWarmUpPhrases = 1'000;
constexpr std::size_t kHeapGrowthAllowed = 64 * 1024;
constexpr std::ptrdiff_t kStackSpreadAllowed = 512;

// Bytes the program holds on the heap now, from whichever allocator is in use.
std::size_t heapInUse() {
#ifdef QUARVENTO_SANITIZER_ALLOCATOR
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;  // small blocks, and the large ones mapped apart
#endif
}

// How deep the stack is where this is called, as an address.
[[gnu::noinline]] std::uintptr_t stackDepth() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Where the run stands, and what it measured at the polls of the menu and the drill.
struct Soak {
  int phrasesTyped = 0;
  int seriesDone = 0;
  int trialsInSeries = -1;  // -1: at the menu
  std::string failure;

  std::size_t heapAfterWarmUp = 0;
  std::size_t heapAtEnd = 0;
  std::uintptr_t deepestMenuPoll = 0, shallowestMenuPoll = UINTPTR_MAX;
  std::uintptr_t deepestDrillPoll = 0, shallowestDrillPoll = UINTPTR_MAX;

  void noteMenuPoll() {
    std::uintptr_t depth = stackDepth();
    deepestMenuPoll = std::max(deepestMenuPoll, depth);
    shallowestMenuPoll = std::min(shallowestMenuPoll, depth);
  }
  void noteDrillPoll() {
    std::uintptr_t depth = stackDepth();
    deepestDrillPoll = std::max(deepestDrillPoll, depth);
    shallowestDrillPoll = std::min(shallowestDrillPoll, depth);
  }
};

const std::string kMenuTitle = "MENU' PRINCIPALE";
constexpr double kSecondsBetweenKeys = 0.1;
const std::string kContinuePrompt = "<INVIO> CONTINUA  - <Z>  STOP";
constexpr int kTargetRow = 4, kTargetColumn = 20;

// Ten phrases typed ahead, Enter for the next one after each result, F after the last.
std::string visitOfPhrases() {
  std::string keys = "F";
  for (int phrase = 1; phrase < kPhrasesPerVisit; ++phrase) keys += phraseTyped();
  return keys + std::string(kPhrase) + "F";
}

// At the menu: a visit of phrases, then a series of the drill, until both are done; then no
// key, which ends the run.
void answerMenu(ReadingProgram& program, Soak& soak) {
  if (program.row(2).find(kMenuTitle) == std::string::npos) {
    soak.failure = "the menu was expected: " + program.row(2);
    return;
  }
  soak.noteMenuPoll();
  program.pupil.clearPlayed();  // the test device's record of the sounds, not the program's
  if (soak.phrasesTyped == kWarmUpPhrases && soak.heapAfterWarmUp == 0)
    soak.heapAfterWarmUp = heapInUse();
  bool phrasesDue =
      soak.phrasesTyped < kSoakPhrases &&
      (soak.phrasesTyped <= soak.seriesDone * kPhrasesPerVisit || soak.seriesDone >= kSeries);
  if (phrasesDue) {
    // At a pace a person types: a pasted phrase is no result.
    for (char key : visitOfPhrases()) {
      program.pupil.elapse(kSecondsBetweenKeys);
      program.pupil.type(std::string(1, key));
    }
    soak.phrasesTyped += kPhrasesPerVisit;
  } else if (soak.seriesDone < kSeries) {
    program.pupil.type("P");
    soak.trialsInSeries = 0;
  } else {
    soak.heapAtEnd = heapInUse();
  }
}

// In the drill: the target the screen shows, ten times; then Z at the continue prompt.
void answerDrill(ReadingProgram& program, Soak& soak) {
  if (soak.trialsInSeries == kTrialsPerSeries) {
    if (program.row(24).find(kContinuePrompt) == std::string::npos) {
      soak.failure = "the continue prompt was expected: " + program.row(24);
      return;
    }
    program.pupil.type("Z");
    ++soak.seriesDone;
    soak.trialsInSeries = -1;
    return;
  }
  char target = program.row(kTargetRow)[kTargetColumn - 1];
  if (target == ' ') {
    soak.failure = "no target on the screen in trial " + std::to_string(soak.trialsInSeries + 1);
    return;
  }
  soak.noteDrillPoll();
  program.pupil.type(std::string(1, target));
  ++soak.trialsInSeries;
}

TEST(Soak, TenThousandPhrasesAndAThousandDrillSeriesWithFlatHeapAndStack) {
  Classroom classroom(memoryFolder());
  furnishClassroom();
  ReadingProgram program;
  Soak soak;
  program.pupil.type(std::string(kPupil) + "\r");
  program.pupil.onScriptEnd = [&] {
    if (soak.trialsInSeries < 0)
      answerMenu(program, soak);
    else
      answerDrill(program, soak);
  };
  EXPECT_THROW(runProgram(program.state), ScriptEnded);

  ASSERT_EQ(soak.failure, "");
  EXPECT_EQ(soak.phrasesTyped, kSoakPhrases);
  EXPECT_EQ(soak.seriesDone, kSeries);
  EXPECT_TRUE(isWholeArchive(testing::readFileBytes(kArchive)));
  EXPECT_GT(program.state.pupil.scoreTable[9].speed, 0) << "ten results entered in the table";

  ASSERT_GT(soak.heapAfterWarmUp, 0u);
  std::ptrdiff_t heapGrowth = static_cast<std::ptrdiff_t>(soak.heapAtEnd) -
                              static_cast<std::ptrdiff_t>(soak.heapAfterWarmUp);
  EXPECT_LE(heapGrowth, static_cast<std::ptrdiff_t>(kHeapGrowthAllowed));
  auto spread = [](std::uintptr_t deepest, std::uintptr_t shallowest) {
    return static_cast<std::ptrdiff_t>(deepest - shallowest);
  };
  EXPECT_LE(spread(soak.deepestMenuPoll, soak.shallowestMenuPoll), kStackSpreadAllowed);
  EXPECT_LE(spread(soak.deepestDrillPoll, soak.shallowestDrillPoll), kStackSpreadAllowed);
  std::cout << "soak: " << soak.phrasesTyped << " frasi, " << soak.seriesDone
            << " serie; memoria dopo il riscaldamento " << heapGrowth
            << " byte in più; pila al menu "
            << spread(soak.deepestMenuPoll, soak.shallowestMenuPoll) << " byte di scarto\n";
  tallyInputs(kSoakPhrases * static_cast<long>(kPhrase.size() + 1) + kSeries * (kTrialsPerSeries + 2L));
}

}  // namespace
}  // namespace quarvento::reliability
