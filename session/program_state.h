#pragma once
// Everything the running program knows: the pupil's record (what the archive holds) and the
// session around it.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "pupil/dsa_mode.h"
#include "pupil/pupil_record.h"
#include "sound/speaker.h"
#include "session/key_table.h"
#include "session/variant.h"

namespace quarvento {

struct LessonPhrases {
  std::vector<std::string> phrases;  // without their quotes, in file order; at most kMaxPhrases
  int phraseCount() const { return static_cast<int>(phrases.size()); }
};

// What lasts only while the program runs, and is never saved in the archive.
struct Session {
  Session(Console& console, Variant variant) : console(console), variant(variant) {}

  Console& console;
  Variant variant;
  Edition edition = Edition::terminal;

  std::array<std::string, kLessonCount> lessonKeyNames;  // lesson n at n - 1
  KeyTable keyTable{};
  std::string todayText;  // dd/mm/yyyy
  LessonPhrases lessonPhrases;
  std::string phraseFileName;
  std::string currentPhrase;
  float dayBestSpeed = 0;
  int announceLesson = 0;  // speech variant
  bool phraseKeysTold = false;  // speech variant: the keys that help while typing were told
  // Held from the name to the end of the program, so that no other window works in the
  // same archive meanwhile.
  std::unique_ptr<StorageLock> archiveLock;
  // A history that cannot be kept is told once a session, not at every phrase.
  bool historyNotKeptTold = false;
  // The DSA mode (userdata/dsa_mode_file.h): asked by `--dsa` at this start, and whether
  // the pupil works in it, read from the file beside the archive.
  bool dsaAsked = false;
  bool dsa = false;
  DsaBackground dsaBackground = DsaBackground::cream;  // of the browser's phrase rows
  // Reads the phrase aloud in the DSA mode; none where the program has no voice.
  Speaker* speaker = nullptr;

  bool speech() const { return variant == Variant::speech; }
  bool inBrowser() const { return edition == Edition::browser; }
};

// Everything the running program knows: what the archive holds and what lasts only while
// the program runs. A screen that needs little takes only the part it reads.
struct ProgramState {
  ProgramState(Console& console, Variant variant) : session(console, variant) {}

  PupilRecord pupil;
  Session session;
};

}  // namespace quarvento
