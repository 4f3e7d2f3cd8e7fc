// A pupil who presses anything, on the headless console: commands, answers, numbers,
// cursor and function keys and every other code, and now and then what the screen asks for
// (the phrase, the drill's key), so that every screen is reached. Whatever is pressed, the
// program never fails, and the files it keeps are whole.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/text_file.h"
#include "keyboard/key_names.h"
#include "pupil/dsa_mode.h"
#include "pupil/history_format.h"
#include "session/lesson_phrases.h"
#include "navigation/navigation.h"
#include "tests/reliability/support.h"

namespace quarvento::reliability {
namespace {

using testing::readFileBytes;

constexpr long kKeysPerRun = 50'000;

// Keys, and a few runs of keys, that mean something somewhere, typed more often than chance
// would. The exit is left out: E would end the run as soon as an S follows.
std::vector<std::vector<Key>> meaningfulKeys() {
  std::vector<std::vector<Key>> keys;
  for (std::string_view typed : {"F", "f", "P", "p", "T", "t",  "R",  "r",    "M",
                                 "m", "C", "c", "A", "a", "Z",  "z",  "I",    "i",
                                 "S", "s", "N", "n", " ", "*",  "\r", "\x1b", "\x08",
                                 "0", "1", "2", "5", "9", "28", "*\r"})
    keys.emplace_back(typed.begin(), typed.end());
  for (char code : {scan::kUp, scan::kDown, scan::kLeft, scan::kRight, scan::kHome, scan::kEnd,
                    scan::kPageUp, scan::kPageDown, scan::kInsert, scan::kDelete, scan::kF1,
                    scan::kF10, scan::kF11, scan::kF12})
    keys.push_back({scanKey(code)});
  return keys;
}

class Monkey {
 public:
  Monkey(ReadingProgram& program, unsigned seed, long keys)
      : program_(program), random_(seed), keys_(keys) {}

  // One more key, or none once the monkey has pressed its share.
  void press() {
    if (pressed_ >= keys_) return;
    ++pressed_;
    int choice = percent_(random_);
    if (choice < 15)
      answerTheScreen();
    else if (choice < 70)
      for (Key key : meaningful_[meaningfulChoice_(random_)]) program_.pupil.press(key);
    else
      program_.pupil.press(static_cast<char>(byte_(random_)));
  }

  long pressed() const { return pressed_; }

 private:
  // What the screen asks: a lesson number (after an Enter that ends what was typed so
  // far), the end of the new phrases, the key the drill names, or the phrase, which
  // completes any phrase begun.
  void answerTheScreen() {
    const std::string screen = program_.screenCodes();
    const std::size_t named = screen.find(kNamedKey);
    if (screen.find("Nuova lezione") != std::string::npos && percent_(random_) < 20) {
      program_.pupil.type("\rI\r");  // the index
    } else if (screen.find("LEZIONE NUMERO") != std::string::npos ||
               screen.find("Nuova lezione") != std::string::npos) {
      program_.pupil.type("\r" + std::to_string(lesson_(random_)) + "\r");
    } else if (screen.find("SCRIVI * PER TERMINARE") != std::string::npos &&
               percent_(random_) < 50) {
      program_.pupil.type("\r*\r");
    } else if (named != std::string::npos) {
      program_.pupil.type(keyNamed(screen.substr(named + kNamedKey.size())));
    } else if (percent_(random_) < 50 && !program_.state.session.currentPhrase.empty()) {
      program_.pupil.type(program_.state.session.currentPhrase);
    } else {
      program_.pupil.type(std::string(1, program_.row(4)[19]));  // the drill's key, standard
    }
  }

  static constexpr std::string_view kNamedKey = "Premi il tasto: ";

  // The key the drill names in words, from the rest of the screen after the prompt.
  static std::string keyNamed(const std::string& rest) {
    std::string name = rest.substr(0, rest.find('\n'));
    name.erase(name.find_last_not_of(' ') + 1);
    if (name == "INVIO") return "\r";
    for (int code = 1; code < 256; ++code) {
      std::string key(1, static_cast<char>(code));
      if (spokenKeyName(key) == name) return key;
    }
    return name.substr(0, 1);
  }

  ReadingProgram& program_;
  std::mt19937 random_;
  std::uniform_int_distribution<int> percent_{0, 99};
  std::uniform_int_distribution<int> byte_{1, 255};
  std::uniform_int_distribution<int> lesson_{1, kLessonCount};
  const std::vector<std::vector<Key>> meaningful_ = meaningfulKeys();
  std::uniform_int_distribution<std::size_t> meaningfulChoice_{0, meaningful_.size() - 1};
  long keys_;
  long pressed_ = 0;
};

bool isReadableLessonFile(const std::string& name) {
  try {
    TextFile file = TextFile::fromBytes(name, PosixStorage().readWhole(name));
    readPhrases(file);
    return true;
  } catch (const ConsoleError&) {
    return false;
  }
}

// A text each screen shows, to see that the keys reached every one of them.
constexpr std::string_view kScreenMarks[] = {
    "MENU' PRINCIPALE",
    "velocit\x85:",
    "CONTINUA",
    "MIGLIORI PUNTEGGI",
    "ARCHIVIO FRASI",
    "INSERISCI LE FRASI",
    "scrivi la nuova frase",
    "Nuova lezione",
    "INDICE LEZIONI",
    "Riconfigurazione",
    "Schermo intero o mezzo schermo?",
};

// Looked at again only once it changed: most keys leave the screen as it was, and reading
// it whole at every key cost more than the program's own work under ThreadSanitizer.
void noteScreens(const ReadingProgram& program, std::optional<Cells>& lastLooked,
                 std::set<std::string_view>& seen) {
  const Cells& cells = program.console.screen().cells;
  if (lastLooked == cells) return;
  lastLooked = cells;
  const std::string screen = program.screenCodes();
  for (std::string_view mark : kScreenMarks)
    if (screen.find(mark) != std::string::npos) seen.insert(mark);
}

struct MonkeyRun {
  Variant variant;
  unsigned seed;
};

void PrintTo(const MonkeyRun& run, std::ostream* out) {
  *out << (run.variant == Variant::speech ? "quarventos" : "quarvento") << " seme " << run.seed;
}

class AnyKeys : public ::testing::TestWithParam<MonkeyRun> {};

TEST_P(AnyKeys, NeverFailTheProgramAndLeaveEveryFileWhole) {
  Classroom classroom(memoryFolder());
  furnishClassroom();
  const std::string others = readFileBytes("Luca.rec");
  long pressed = 0;
  int exits = 0;
  std::set<std::string_view> seen;
  std::optional<Cells> lastLooked;
  for (bool more = true; more;) {
    ReadingProgram program(GetParam().variant);
    Monkey monkey(program, GetParam().seed + static_cast<unsigned>(exits), kKeysPerRun - pressed);
    program.pupil.type(std::string(kPupil) + "\r");
    program.pupil.onScriptEnd = [&] {
      monkey.press();
      noteScreens(program, lastLooked, seen);
    };
    try {
      runProgram(program.state);
      ++exits;  // a phrase of another lesson held an E, and an S came after it
    } catch (const ScriptEnded&) {
      more = false;
    } catch (const ConsoleError& failure) {
      ADD_FAILURE() << "errore " << failure.errorNumber << " (" << failure.fileName << ", "
                    << failure.detail << ") dopo " << pressed + monkey.pressed() << " tasti";
      more = false;
    }
    pressed += monkey.pressed();
  }
  EXPECT_TRUE(isWholeArchive(readFileBytes(kArchive))) << readFileBytes(kArchive);
  EXPECT_EQ(readFileBytes("Luca.rec"), others);
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (name == kArchive || name == "Luca.rec" || testing::isLockFile(name)) continue;
    if (name == dsaModeFileName(kArchive)) {  // R's seventh page, turned on or off
      EXPECT_TRUE(readFileBytes(name) == "DSA;1\r\n" || readFileBytes(name) == "DSA;0\r\n") << readFileBytes(name);
      continue;
    }
    if (name == historyFileName(kArchive)) {
      EXPECT_EQ(decodeHistory(readFileBytes(name)).damagedLines, 0) << readFileBytes(name);
      continue;
    }
    EXPECT_TRUE(name.size() == 9 && name.starts_with("LIV") && name.ends_with(".FRA")) << name;
    EXPECT_TRUE(isReadableLessonFile(name)) << name << "\n" << readFileBytes(name);
  }
  tallyInputs(pressed);
  for (std::string_view mark : kScreenMarks)
    EXPECT_TRUE(seen.contains(mark)) << "never reached: " << mark;
}

INSTANTIATE_TEST_SUITE_P(Runs, AnyKeys,
                         ::testing::Values(MonkeyRun{Variant::standard, 1},
                                           MonkeyRun{Variant::standard, 2},
                                           MonkeyRun{Variant::speech, 3},
                                           MonkeyRun{Variant::speech, 4}),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace quarvento::reliability
