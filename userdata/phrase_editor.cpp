#include "userdata/phrase_editor.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/colours.h"
#include "console/text_file.h"
#include "session/lesson_phrases.h"
#include "userdata/user_archive.h"

namespace quarvento {

using namespace colour;

namespace {

constexpr std::size_t kMaxTypedPhrase = 35;
constexpr std::string_view kTooLong = "troppo lunga";

// Asked again, on a cleared screen, until the answer is a lesson.
std::int16_t askLesson(Console& console) {
  for (;;) {
    console.clearScreen();
    console.locate(2, 2);
    console.printLine("  CORREZIONE/AGGIUNTA  ARCHIVIO FRASI ");
    console.printLine();
    if (auto lesson = lessonFromAnswer(console.inputLine("LEZIONE NUMERO (max.28)")))
      return static_cast<std::int16_t>(*lesson);
  }
}

char readMenuChoice(Console& console) {
  console.clearScreen();
  console.setWidth(80);
  console.clearScreen();
  console.locate(2, 2);
  console.printLine();
  console.printLine(" A - AGGIUNGI");
  console.printLine(" C - CORREGGI");
  console.printLine(" Z - TORNA AL MENU'");
  for (;;) {
    std::string key = console.readKey();
    if (key.size() != 1) continue;
    switch (key[0]) {
      case 'A': case 'a': return 'A';
      case 'C': case 'c': return 'C';
      case 'Z': case 'z': return 'Z';
      default: break;
    }
  }
}

void addPhrases(ProgramState& state) {
  Console& console = state.console;
  std::vector<std::string>& phrases = state.lessonPhrases.phrases;
  console.printLine();
  console.printLine("INSERISCI LE FRASI - SCRIVI * PER TERMINARE");
  for (;;) {
    std::string line = console.readTypedLine();
    if (line == "*") return;
    if (line.size() > kMaxTypedPhrase) {
      console.printLine(kTooLong);
    } else if (state.lessonPhrases.phraseCount() >= kMaxPhrases) {
      // The table has room for 40; the phrases already there stay as they are.
      console.printLine("frase non aggiunta: la lezione ha gi\x85 40 frasi, scrivi * per terminare");
    } else {
      phrases.push_back(std::move(line));
      console.printLine();
    }
  }
}

std::string readReplacement(Console& console) {
  for (;;) {
    console.printLine();
    console.printLine("scrivi la nuova frase");
    std::string line = console.readTypedLine();
    if (line.size() <= kMaxTypedPhrase) return line;
    console.printLine(kTooLong);
  }
}

void correctPhrases(ProgramState& state) {
  Console& console = state.console;
  for (std::string& phrase : state.lessonPhrases.phrases) {
    console.clearScreen();
    console.printLine();
    console.printLine(phrase);
    console.printLine();
    console.printLine("Lasci o Correggi ?   (L / C)");
    std::string key = console.awaitKey();
    if (key == "C" || key == "c") phrase = readReplacement(console);
  }
}

// A lesson file in the current directory may hold more lines than the table; the editor
// keeps them, read by the same rules, so that writing the lesson back loses none.
std::vector<std::string> phrasesBeyondTheTable(const ProgramState& state) {
  if (state.lessonPhrases.phraseCount() < kMaxPhrases) return {};
  std::vector<std::string> beyond;
  try {
    TextFile file = state.console.readTextFile(state.phraseFileName);
    readPhrases(file);  // the part the table holds
    while (!file.atEnd()) {
      LessonPhrases more = readPhrases(file);
      beyond.insert(beyond.end(), more.phrases.begin(), more.phrases.end());
    }
  } catch (ConsoleError& failure) {
    // Read from the built-in copy, which the program keeps whatever is written here.
    if (failure.errorNumber == error::kFileNotFound) return {};
    failure.location = location::kReadingPhrases;
    throw;
  }
  return beyond;
}

// The whole lesson file, one quoted phrase a line; it replaces the old one only once
// written completely.
void writeLessonPhrases(ProgramState& state, const std::vector<std::string>& beyondTheTable) {
  Console& console = state.console;
  try {
    console.closeText();
    console.openText('O', state.phraseFileName);
    for (const std::string& phrase : state.lessonPhrases.phrases) console.writeFields({phrase});
    for (const std::string& phrase : beyondTheTable) console.writeFields({phrase});
    console.closeText();
  } catch (ConsoleError& failure) {
    failure.location = location::kWritingPhrases;
    throw;
  }
}

void leaveEditor(ProgramState& state) {
  Console& console = state.console;
  console.setScreenMode(1);
  console.setScreenMode(0);
  console.setColour(state.textColour(), kWhite, kBlue);
  console.clearScreen();
}

}  // namespace

Next editPhraseArchive(ProgramState& state) {
  Console& console = state.console;
  console.closeText();
  state.lessonNumber = askLesson(console);
  loadLessonPhrases(state);
  const std::vector<std::string> beyondTheTable = phrasesBeyondTheTable(state);
  for (;;) {
    switch (readMenuChoice(console)) {
      case 'A': addPhrases(state); break;
      case 'C': correctPhrases(state); break;
      default: leaveEditor(state); return Next::mainMenu;
    }
    writeLessonPhrases(state, beyondTheTable);
  }
}

}  // namespace quarvento
