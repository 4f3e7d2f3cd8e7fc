#include "userdata/phrase_editor.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/colours.h"
#include "console/text_file.h"
#include "session/key_table.h"
#include "session/lesson_phrases.h"
#include "userdata/user_archive.h"

namespace quarvento {

using namespace colour;

namespace {

constexpr std::size_t kMaxTypedPhrase = 35;
constexpr std::string_view kTooLong = "troppo lunga";
constexpr std::string_view kLessonFull = "la lezione ha 40 frasi, il massimo: scrivi * per terminare";

// Before the teacher types: how many phrases the lesson still takes.
void tellRoom(Console& console, int phraseCount) {
  int room = kMaxPhrases - std::min(phraseCount, kMaxPhrases);
  if (room == 0)
    console.printLine(kLessonFull);
  else if (room == 1)
    console.printLine("si pu\x95 aggiungere ancora una frase (al massimo 40)");
  else
    console.printLine("si possono aggiungere ancora " + formatNumberBare(room) + " frasi (al massimo 40)");
}
// Where a typed phrase's count of characters stands on its row, clear of the phrase.
constexpr int kCountColumn = 40;
// The mark of a phrase deleted while correcting, which no keyboard types.
const std::string kDeletedPhrase(1, '\0');

// What the editor is opened for: a pupil's menu, or a teacher with no pupil.
struct EditorRole {
  std::optional<int> lesson;      // asked when none is given
  std::string_view leaveChoice;   // the menu's Z line
};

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
char readMenuChoice(Console& console, const EditorRole& role, std::string_view done) {
  console.clearScreen();
  console.setWidth(80);
  console.clearScreen();
  console.locate(2, 2);
  console.printLine(done);
  console.printLine(" A - AGGIUNGI");
  console.printLine(" C - CORREGGI O ELIMINA");
  console.printLine(role.leaveChoice);
  return console.awaitChoice({'A', 'C', 'Z'}).character();
}

void showCount(Console& console, int row, std::size_t count, bool refused) {
  console.locate(row, kCountColumn);
  std::string text = "(" + std::to_string(count) + " di " + std::to_string(kMaxTypedPhrase) +
                     (refused ? ": " + std::string(kTooLong) + ")" : ")");
  console.print(text + std::string(30 - text.size(), ' '));
  console.locate(row, static_cast<int>(count) + 1, true);
}

// A phrase typed on its row with the characters it uses of the 35 shown beside it while
// typing; one more is refused there and then. When the line is ended the count gives way to
// what noteFor says of the line, if anything.
std::string readPhraseLine(Console& console, const std::function<std::string(const std::string&)>& noteFor) {
  if (console.cursorColumn() != 1) console.printLine();
  int row = console.cursorRow();
  std::string line;
  showCount(console, row, 0, false);
  for (Key key = console.awaitKey(); key != kEnter; key = console.awaitKey()) {
    bool refused = false;
    if (key == kBackspace && !line.empty()) {
      line.pop_back();
      console.locate(row, static_cast<int>(line.size()) + 1);
      console.print(" ");
    } else if (key.isTyped() && line.size() < kMaxTypedPhrase) {
      console.locate(row, static_cast<int>(line.size()) + 1);
      console.print(std::string(1, key.character()));
      line += key.character();
    } else if (key.isTyped()) {
      refused = true;
    }
    showCount(console, row, line.size(), refused);
  }
  std::string note = noteFor(line);
  console.locate(row, kCountColumn);
  console.print(note + std::string(30 - std::min<std::size_t>(30, note.size()), ' '));
  console.locate(row, static_cast<int>(line.size()) + 1);
  console.printLine();
  return line;
}

bool isBlank(const std::string& phrase) {
  return phrase.find_first_not_of(' ') == std::string::npos;
}

// The keys the lessons up to this one have taught, the blank among them.
bool isTaught(const ProgramState& state, char c) {
  int lesson = state.pupil.lessonNumber;
  std::string_view letters = lesson <= kLastLetterLesson ? keyOrder.substr(0, static_cast<std::size_t>(lesson) + 4)
                                                         : keyOrder;
  if (c == ' ' || letters.find(c) != std::string_view::npos) return true;
  if (lesson < kRightShiftLesson || c < 'A' || c > 'Z') return false;
  // Capitals: the right Shift comes first, for the left hand's letters; then the left one.
  char lower = static_cast<char>(c - 'A' + 'a');
  if (keyOrder.find(lower) == std::string_view::npos) return false;
  return lesson >= kLeftShiftLesson || !typedWithRightHand(keyPlace(state.session.keyTable, lower));
}

// "non ancora insegnati: z 1", when a phrase holds keys the lesson has not taught yet.
std::string untaughtKeysNote(const ProgramState& state, const std::string& phrase) {
  constexpr std::size_t kMostKeysShown = 8;
  std::string untaught;
  for (char c : phrase)
    if (!isTaught(state, c) && untaught.find(c) == std::string::npos) untaught += c;
  if (untaught.empty()) return {};
  std::string keys;
  for (std::size_t i = 0; i < untaught.size() && i < kMostKeysShown; ++i) keys += std::string(keys.empty() ? "" : " ") + untaught[i];
  return "non ancora insegnati: " + keys + (untaught.size() > kMostKeysShown ? "..." : "");
}

constexpr std::string_view kEmptyPhrase = "frase vuota: non aggiunta";

void addPhrases(ProgramState& state) {
  Console& console = state.session.console;
  std::vector<std::string>& phrases = state.session.lessonPhrases.phrases;
  console.printLine();
  console.printLine("INSERISCI LE FRASI - SCRIVI * PER TERMINARE");
  tellRoom(console, state.session.lessonPhrases.phraseCount());
  auto noteFor = [&state](const std::string& line) {
    bool added = line != "*" && !isBlank(line) && state.session.lessonPhrases.phraseCount() < kMaxPhrases;
    return added ? untaughtKeysNote(state, line) : std::string();
  };
  for (;;) {
    std::string line = readPhraseLine(console, noteFor);
    if (line == "*") return;
    if (isBlank(line)) {
      console.printLine(std::string(kEmptyPhrase) + ", scrivi * per terminare");
    } else if (state.session.lessonPhrases.phraseCount() >= kMaxPhrases) {
      // The table has room for 40; the phrases already there stay as they are.
      console.printLine("frase non aggiunta: la lezione ha gi\x85 40 frasi, scrivi * per terminare");
    } else {
      phrases.push_back(std::move(line));
      console.printLine(state.session.lessonPhrases.phraseCount() == kMaxPhrases ? kLessonFull : "");
    }
  }
}

std::string readReplacement(const ProgramState& state) {
  Console& console = state.session.console;
  for (;;) {
    console.printLine();
    console.printLine("scrivi la nuova frase");
    std::string line = readPhraseLine(console, [&state](const std::string& typed) {
      return isBlank(typed) ? std::string() : untaughtKeysNote(state, typed);
    });
    if (!isBlank(line)) return line;
    console.printLine(kEmptyPhrase);
  }
}

int phrasesLeft(const std::vector<std::string>& phrases) {
  return static_cast<int>(std::count_if(phrases.begin(), phrases.end(),
                                        [](const std::string& phrase) { return phrase != kDeletedPhrase; }));
}

void correctPhrases(ProgramState& state) {
  Console& console = state.session.console;
  std::vector<std::string>& phrases = state.session.lessonPhrases.phrases;
  for (std::string& phrase : phrases) {
    console.clearScreen();
    console.printLine();
    console.printLine(phrase);
    console.printLine();
    console.printLine("Lasci, Correggi o Elimina ?   (L / C / E)");
    Key key = console.awaitKey();
    if (key == 'C' || key == 'c') {
      phrase = readReplacement(state);
    } else if ((key == 'E' || key == 'e') && phrasesLeft(phrases) > 1) {
      phrase = kDeletedPhrase;
    } else if (key == 'E' || key == 'e') {
      // A lesson without phrases could not be read again.
      console.printLine("\x8A l'ultima frase della lezione: resta. Premi un tasto.");
      console.awaitKey();
    }
  }
}

// A lesson file in the current directory may hold more lines than the table; the editor
// keeps them, read by the same rules, so that writing the lesson back loses none.
std::vector<std::string> phrasesBeyondTheTable(const ProgramState& state) {
  if (state.session.lessonPhrases.phraseCount() < kMaxPhrases) return {};
  std::vector<std::string> beyond;
  try {
    TextFile file = TextFile::read(state.session.console.storage(), state.session.phraseFileName);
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
  loadLessonPhrases(state.session, state.pupil.lessonNumber);
  std::vector<std::string> stored = state.session.lessonPhrases.phrases;
  for (std::string& phrase : phrasesBeyondTheTable(state)) stored.push_back(std::move(phrase));
  return stored;
}

// Another teacher may have saved the same lesson meanwhile: this editor's corrections and
// additions go onto the file as it is now, so that neither teacher's work is lost. New
// phrases go in while the lesson has fewer than 40; `leftOut` counts the others.
std::vector<std::string> withEdits(const std::vector<std::string>& before,
                                   const std::vector<std::string>& edited,
                                   std::vector<std::string> stored, std::size_t& leftOut) {
  auto place = [&](std::size_t index, const std::string& phrase) -> std::vector<std::string>::iterator {
    if (index < stored.size() && stored[index] == phrase) return stored.begin() + static_cast<long>(index);
    return std::find(stored.begin(), stored.end(), phrase);
  };
  std::vector<std::string> added;
  for (std::size_t i = 0; i < edited.size(); ++i) {
    if (i < before.size() && edited[i] == before[i]) continue;
    auto where = i < before.size() ? place(i, before[i]) : stored.end();
    if (edited[i] == kDeletedPhrase) {
      if (where != stored.end()) stored.erase(where);  // gone already if another editor deleted it
    } else if (where != stored.end()) {
      *where = edited[i];
    } else {  // a new phrase, or one whose old text another editor changed meanwhile
      added.push_back(edited[i]);
    }
  }
  // New phrases join the table's part, ahead of any lines beyond it.
  std::size_t tableEnd = std::min<std::size_t>(stored.size(), kMaxPhrases);
  std::size_t room = kMaxPhrases - tableEnd;
  leftOut = added.size() > room ? added.size() - room : 0;
  added.resize(added.size() - leftOut);
  stored.insert(stored.begin() + static_cast<long>(tableEnd), added.begin(), added.end());
  return stored;
}

// Another teacher filled the lesson meanwhile: what did not fit is said, not dropped unseen.
void tellLeftOut(Console& console, std::size_t leftOut) {
  console.printLine();
  console.printLine(formatNumberBare(static_cast<double>(leftOut)) +
                    (leftOut == 1 ? " frase non aggiunta" : " frasi non aggiunte") +
                    ": un altro insegnante ha riempito la lezione (40 frasi)");
  console.printLine("premi un tasto");
  console.awaitKey();
}

// Saving takes moments: another editor holding the lesson's lock is waited for a while.
std::unique_ptr<StorageLock> lockLesson(const ProgramState& state) {
  constexpr int kTries = 100;
  constexpr double kPause = 0.05;
  Storage& storage = state.session.console.storage();
  for (int tries = 0; tries < kTries; ++tries) {
    try {
      if (auto lock = storage.lockFor(state.session.phraseFileName)) return lock;
    } catch (const ConsoleError&) {
      return nullptr;  // a folder without room for a lock: the write itself decides
    }
    state.session.console.sleepSeconds(kPause);
  }
  throw ConsoleError(error::kPermissionDenied, state.session.phraseFileName,
                     "un altro programma lo sta scrivendo da troppo tempo");
}

// The whole lesson file, one quoted phrase a line; it replaces the old one only once
// written completely. The table then holds the lesson as written.
void writeLessonPhrases(ProgramState& state, const std::vector<std::string>& before) {
  Console& console = state.session.console;
  try {
    std::unique_ptr<StorageLock> lock = lockLesson(state);
    const std::vector<std::string> edited = state.session.lessonPhrases.phrases;
    std::size_t leftOut = 0;
    std::vector<std::string> lesson = withEdits(before, edited, storedLesson(state), leftOut);
    lessonFileHolding(state.session.phraseFileName, lesson).save(console.storage());
    state.session.lessonPhrases.phrases.assign(lesson.begin(),
                                       lesson.begin() + std::min<long>(static_cast<long>(lesson.size()), kMaxPhrases));
    if (leftOut > 0) tellLeftOut(console, leftOut);
  } catch (ConsoleError& failure) {
    failure.location = location::kWritingPhrases;
    throw;
  }
}

void leaveEditor(const ProgramState& state) {
  Console& console = state.session.console;
  console.setScreenMode(1);
  console.setScreenMode(0);
  console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
  console.clearScreen();
}

// Asks the lesson unless the role gives it, then edits it until Z.
void editLesson(ProgramState& state, const EditorRole& role) {
  Console& console = state.session.console;
  state.pupil.lessonNumber = role.lesson ? static_cast<std::int16_t>(*role.lesson) : askLesson(console);
  loadLessonPhrases(state.session, state.pupil.lessonNumber);
  std::vector<std::string> before = state.session.lessonPhrases.phrases;
  std::string saved;
  for (;;) {
    switch (readMenuChoice(console, role, saved)) {
      case 'A': addPhrases(state); break;
      case 'C': correctPhrases(state); break;
      default: return;
    }
    writeLessonPhrases(state, before);
    saved = "Frasi salvate: lezione " + std::to_string(state.pupil.lessonNumber) + ", " +
            std::to_string(state.session.lessonPhrases.phraseCount()) + " frasi in " + state.session.phraseFileName;
    before = state.session.lessonPhrases.phrases;
  }
}

}  // namespace

Next editPhraseArchive(ProgramState& state) {
  editLesson(state, {.lesson = std::nullopt, .leaveChoice = " Z - TORNA AL MENU'"});
  leaveEditor(state);
  return Next::mainMenu;
}

void editPhrasesWithoutPupil(ProgramState& state, std::optional<int> lesson) {
  editLesson(state, {.lesson = lesson, .leaveChoice = " Z - ESCI"});
}

}  // namespace quarvento
