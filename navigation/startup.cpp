#include "navigation/startup.h"

#include <algorithm>
#include <array>

#include "console/colours.h"
#include "keyboard/keyboard_picture.h"
#include "userdata/user_archive.h"

namespace quarvento {

using namespace colour;

namespace {

// The key or keys each lesson introduces, in lesson order (code page 437).
constexpr std::array<std::string_view, kLessonCount> kLessonKeyNames = {
    "asdfl <spazio>", "g",       "h",         "i",       "o",
    "e",              "p",       "r",         "t",       "u",
    "n",              "c",       "m",         "z",       "q",
    "v",              "b",       "\x95",      "\x85",    "\x97",
    "\x8A",           "\x8D",    "virgola",   "punto",   "apostrofo",
    "maiusc.destra",  "maiusc.sin.", "<invio>",
};

constexpr int kScreenWidth = 40;
constexpr std::size_t kArchiveNameLength = 8;

constexpr std::string_view kNamePrompt = "Come ti chiami";
// The speech variant's credit line: 15 characters, row 25 from column 23.
constexpr std::string_view kSpeechCredit = "Quarvento  2026";
constexpr std::string_view kSpeechProgramHint = "Per la sintesi vocale: quarventos";
// In the browser the other program is a page beside this one.
constexpr std::string_view kSpeechPageHint = "Sintesi vocale: quarventos.html";
// Long enough for a screen reader to read the whole title screen up to the program's
// name; a key ends it early and is taken as typed.
constexpr double kSpeechTitleSeconds = 7;
constexpr int kSpeechNameRow = 12, kSpeechNameColumn = 6;

void fillRows(Console& console, int first, int last) {
  for (int row = first; row <= last; ++row) {
    console.locate(row, 1);
    console.print(std::string(kScreenWidth, ' '));
  }
}

// The dark band of rows 1-3 and the bright one of rows 22-25, around the keyboard frame.
void drawTitleBands(const ProgramState& state) {
  Console& console = state.session.console;
  console.setColour(kWhite, state.pupil.settings.textColour(), kBlue);
  fillRows(console, 1, 3);
  if (!state.session.speech()) {
    console.locate(5, 12);
    console.setColour(kWhite, kRed, kBlue);
    console.printLine(kBanner);
    console.locate(2, 4);
    console.setColour(kBrightWhite, state.pupil.settings.textColour(), kBlue);
    console.printLine("esercizi sull'uso della tastiera");
  }
  drawKeyboardFrame(keyboardPainter(state));
  console.setColour(kBrightWhite, state.pupil.settings.textColour(), kBlue);
  fillRows(console, 22, 25);
}

std::string askNameStandard(const ProgramState& state) {
  Console& console = state.session.console;
  drawTitleBands(state);
  console.locate(23, 3);
  console.print("Marvisco");
  console.locate(24, 16);
  console.print("Selvarda");
  // For a teacher who sees the screen: this program is not the one for a screen reader.
  console.locate(25, 3);
  console.print(state.session.inBrowser() ? kSpeechPageHint : kSpeechProgramHint);
  // An empty answer would open the one archive every nameless pupil shares: asked again.
  std::string name;
  while (name.empty()) {
    console.locate(9, 6);
    console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
    name = console.inputLine(kNamePrompt);
  }
  return name;
}

// A pupil who hears the screen must give a name: an empty answer is asked again in place.
std::string askNameSpeech(const ProgramState& state) {
  Console& console = state.session.console;
  drawTitleBands(state);
  console.locate(2, 3);
  console.print("Marvisco");
  console.locate(24, 3);
  console.printLine("Versione per sintesi vocale");
  console.locate(25, 23);
  console.print(kSpeechCredit);
  console.locate(10, 6);
  console.setColour(kBlue, kWhite, kBlue);
  console.printLine("programma Quarvento");
  console.pauseSeconds(kSpeechTitleSeconds);
  std::string name;
  while (name.empty()) {
    console.locate(kSpeechNameRow, kSpeechNameColumn);
    console.setColour(kBlue, kWhite, kBlue);
    name = console.inputLine(kNamePrompt);
    // Back after the answer: on the row below, a reader would read the frame's sides.
    int afterAnswer = kSpeechNameColumn + static_cast<int>(kNamePrompt.size() + 2 + name.size());
    console.locate(kSpeechNameRow, std::min(afterAnswer, console.width()));
  }
  return name;
}

}  // namespace

void prepareProgram(ProgramState& state) {
  Console& console = state.session.console;
  state.pupil.settings.colourMonitor = false;
  if (state.session.speech()) state.session.announceLesson = 1;
  console.setScreenMode(0, 0);
  for (int lesson = 1; lesson <= kLessonCount; ++lesson)
    state.session.lessonKeyNames[lesson - 1] = std::string(kLessonKeyNames[lesson - 1]);
  console.randomize(console.clockSeconds());
  console.clearScreen();
  console.setWidth(kScreenWidth);
  console.setScreenMode(0);
  console.setColour(state.pupil.settings.textColour(), kBrightWhite, kBlue);
  console.clearScreen();
  state.session.todayText = todayTextFrom(console.todayDate());
  state.session.keyTable = loadKeyTable();
}

std::string todayTextFrom(std::string_view mmddyyyy) {
  std::string day(mmddyyyy.substr(3, 2));
  std::string month(mmddyyyy.substr(0, 2));
  std::string year(mmddyyyy.substr(6, 4));
  return day + "/" + month + "/" + year;
}

std::string archiveFileNameFor(std::string_view pupilName) {
  std::string name(pupilName.substr(0, kArchiveNameLength));
  for (char& c : name)
    if (isUnsafeInFileName(static_cast<unsigned char>(c))) c = '_';
  return name + ".rec";
}

// A pupil who declines a new archive is asked the name again, on a fresh title screen.
void showTitleScreen(ProgramState& state) {
  for (;;) {
    state.pupil.pupilName = state.session.speech() ? askNameSpeech(state) : askNameStandard(state);
    state.pupil.archiveFileName = archiveFileNameFor(state.pupil.pupilName);
    if (readUserArchive(state)) {
      if (state.pupil.settings.anySound()) state.session.console.prepareSound();
      return;
    }
  }
}

}  // namespace quarvento
