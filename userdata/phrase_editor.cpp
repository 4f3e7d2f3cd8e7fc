#include "userdata/phrase_editor.h"

#include <algorithm>
#include <memory>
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

// Asked again, on a cleared screen that first tells why, until the answer is a lesson.
std::int16_t askLesson(Console& console) {
  std::string refused;
  for (;;) {
    console.clearScreen();
    console.locate(2, 2);
    console.printLine("  CORREZIONE/AGGIUNTA  ARCHIVIO FRASI ");
    console.printLine(refused);
    std::string answer = console.inputLine("LEZIONE NUMERO (max.28)");
    if (auto lesson = lessonFromAnswer(answer)) return static_cast<std::int16_t>(*lesson);
    refused = refusedLessonText(answer);
  }
}

// `done` tells what the choice before did (the lesson saved), above the choices.
char readMenuChoice(Console& console, std::string_view done = {}) {
  console.clearScreen();
  console.setWidth(80);
  console.clearScreen();
  console.locate(2, 2);
  console.printLine(done);
  console.printLine(" A - AGGIUNGI");
  console.printLine(" C - CORREGGI");
  console.printLine(" Z - TORNA AL MENU'");
  return console.awaitChoice({'A', 'C', 'Z'}).character();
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
    Key key = console.awaitKey();
    if (key == 'C' || key == 'c') phrase = readReplacement(console);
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

// The lesson as its file holds it now, every line: the table's part and what lies beyond.
std::vector<std::string> storedLesson(ProgramState& state) {
  loadLessonPhrases(state);
  std::vector<std::string> stored = state.lessonPhrases.phrases;
  for (std::string& phrase : phrasesBeyondTheTable(state)) stored.push_back(std::move(phrase));
  return stored;
}

// Another teacher may have saved the same lesson meanwhile: this editor's corrections and
// additions go onto the file as it is now, so that neither teacher's work is lost.
std::vector<std::string> withEdits(const std::vector<std::string>& before,
                                   const std::vector<std::string>& edited,
                                   std::vector<std::string> stored) {
  auto place = [&](std::size_t index, const std::string& phrase) -> std::vector<std::string>::iterator {
    if (index < stored.size() && stored[index] == phrase) return stored.begin() + static_cast<long>(index);
    return std::find(stored.begin(), stored.end(), phrase);
  };
  std::vector<std::string> added;
  for (std::size_t i = 0; i < edited.size(); ++i) {
    if (i < before.size() && edited[i] == before[i]) continue;
    auto where = i < before.size() ? place(i, before[i]) : stored.end();
    if (where != stored.end())
      *where = edited[i];
    else  // a new phrase, or one whose old text another editor changed meanwhile
      added.push_back(edited[i]);
  }
  // New phrases join the table's part, ahead of any lines beyond it.
  std::size_t tableEnd = std::min<std::size_t>(stored.size(), kMaxPhrases);
  stored.insert(stored.begin() + static_cast<long>(tableEnd), added.begin(), added.end());
  return stored;
}

// Saving takes moments: another editor holding the lesson's lock is waited for a while.
std::unique_ptr<StorageLock> lockLesson(ProgramState& state) {
  constexpr int kTries = 100;
  constexpr double kPause = 0.05;
  Storage& storage = state.console.storage();
  for (int tries = 0; tries < kTries; ++tries) {
    try {
      if (auto lock = storage.tryLock(lockFileNameFor(state.phraseFileName))) return lock;
    } catch (const ConsoleError&) {
      return nullptr;  // a folder without room for a lock: the write itself decides
    }
    state.console.sleepSeconds(kPause);
  }
  throw ConsoleError(error::kPermissionDenied, state.phraseFileName,
                     "un altro programma lo sta scrivendo da troppo tempo");
}

// The whole lesson file, one quoted phrase a line; it replaces the old one only once
// written completely. The table then holds the lesson as written.
void writeLessonPhrases(ProgramState& state, const std::vector<std::string>& before) {
  Console& console = state.console;
  try {
    console.closeText();
    std::unique_ptr<StorageLock> lock = lockLesson(state);
    const std::vector<std::string> edited = state.lessonPhrases.phrases;
    std::vector<std::string> lesson = withEdits(before, edited, storedLesson(state));
    console.openText('O', state.phraseFileName);
    for (const std::string& phrase : lesson) console.writeFields({phrase});
    console.closeText();
    state.lessonPhrases.phrases.assign(lesson.begin(),
                                       lesson.begin() + std::min<long>(static_cast<long>(lesson.size()), kMaxPhrases));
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
  std::vector<std::string> before = state.lessonPhrases.phrases;
  std::string saved;
  for (;;) {
    switch (readMenuChoice(console, saved)) {
      case 'A': addPhrases(state); break;
      case 'C': correctPhrases(state); break;
      default: leaveEditor(state); return Next::mainMenu;
    }
    writeLessonPhrases(state, before);
    saved = "Frasi salvate: lezione " + std::to_string(state.lessonNumber) + ", " +
            std::to_string(state.lessonPhrases.phraseCount()) + " frasi in " + state.phraseFileName;
    before = state.lessonPhrases.phrases;
  }
}

}  // namespace quarvento
