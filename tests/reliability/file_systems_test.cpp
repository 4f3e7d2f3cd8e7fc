// A class folder where schools keep it: a USB stick (exFAT, FAT), a nearly full disk, a
// size limit. The real programs, on real file systems mounted for each test; a machine that
// does not allow the mount skips the test with one line, counted apart.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "posix_storage/posix_storage.h"
#include "pupil/archive_format.h"
#include "pupil/history_format.h"
#include "tests/e2e/terminal_session.h"
#include "tests/reliability/mounted_folder.h"
#include "tests/reliability/support.h"
#include "tests/support/headless_program.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUARVENTO_THREAD_SANITIZER 1
#endif
#endif

namespace quarvento::reliability {
namespace {

using e2e::TerminalSession;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::readFileBytes;
using testing::writeFileBytes;

constexpr std::string_view kHistoryNotKept = "La storia degli esercizi non si salva.";

// The mounted folder made current for the test, with Marta's archive and lesson 1.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
};

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

void typeUntilShown(TerminalSession& window, std::string_view keys, std::string_view shown) {
  window.type(keys);
  ASSERT_TRUE(window.waitForText(shown, seconds(15))) << shown << "\n" << window.screenText();
}

// From the menu: phrases typed, each to its result; then back to the menu.
void typePhrases(TerminalSession& window, int phrases) {
  window.type("F");
  for (int phrase = 0; phrase < phrases; ++phrase) {
    if (phrase > 0) window.type("\r");
    ASSERT_TRUE(window.waitUntil([&] { return window.screenText().find(kResultPrompt) == std::string::npos; }));
    ASSERT_TRUE(window.waitForText(" asdf", seconds(15))) << window.screenText();
    ASSERT_TRUE(window.waitForQuiet());
    ASSERT_NO_FATAL_FAILURE(typeUntilShown(window, kPhrase, kResultPrompt));
  }
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(window, "f", "Esci al DOS"));
}

void endAtMenu(TerminalSession& window) {
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(window, "e", "confermi?"));
  window.type("s");
  EXPECT_EQ(window.waitForExit(seconds(10)), 0) << window.screenText();
}

HistoryReading historyOf(const std::string& utf8Name) {
  return decodeHistory(readFileBytes(utf8Name));
}

class OnAStick : public ::testing::TestWithParam<FileSystem> {};

// exFAT and FAT tell no case apart, but their drivers give "Marco.rec" and "MARCO.rec" an
// inode each: the lock is named in small letters, so the second spelling is told.
TEST_P(OnAStick, TwoSpellingsOfOneArchiveAreOneLock) {
  QUARVENTO_MOUNT_OR_SKIP(stick, GetParam(), 16);
  InFolder in(stick->path());
  writeFileBytes("Marco.rec", testing::newArchiveBytes(3));
  TerminalSession marco(programOptions());
  ASSERT_TRUE(reachMenu(marco, "Marco")) << marco.screenText();
  TerminalSession shouting(programOptions());
  ASSERT_TRUE(shouting.waitForText("Come ti chiami? ")) << shouting.screenText();
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(shouting, "MARCO\r", kAlreadyOpen));
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(marco, "c", "Nuova lezione"));
  marco.type("5\r");
  ASSERT_TRUE(marco.waitUntil([] { return readFileBytes("Marco.rec") == testing::newArchiveBytes(5); }))
      << marco.screenText();
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(shouting, " ", "Come ti chiami? "));
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(shouting, "marco\r", kAlreadyOpen));
  EXPECT_EQ(readFileBytes("Marco.rec"), testing::newArchiveBytes(5));
  ASSERT_NO_FATAL_FAILURE(endAtMenu(marco));
  tallyFaults(2);
}

// FAT keeps no modes (fchmod answers ENOSYS): every save still goes through a new file
// renamed over the old one, the second and the tenth as the first.
TEST_P(OnAStick, EverySaveOfAnArchiveWorks) {
  QUARVENTO_MOUNT_OR_SKIP(stick, GetParam(), 16);
  InFolder in(stick->path());
  furnishClassroom();
  TerminalSession marta(programOptions());
  ASSERT_TRUE(reachMenu(marta)) << marta.screenText();
  ASSERT_NO_FATAL_FAILURE(typePhrases(marta, 3));
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(marta, "c", "Nuova lezione"));
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(marta, "1\r", "Esci al DOS"));
  ASSERT_NO_FATAL_FAILURE(endAtMenu(marta));
  std::string archive = readFileBytes(std::string(kArchive));
  EXPECT_TRUE(isWholeArchive(archive)) << archive;
  EXPECT_EQ(historyOf("Marta.sto").entries.size(), 3u);
  EXPECT_EQ(historyOf("Marta.sto").damagedLines, 0);
  tallyFaults(4);
}

// A name the folder refuses (FAT and exFAT take no ? : * < > | " \) is told before any file
// is made, and the pupil writes another.
TEST_P(OnAStick, ANameTheFolderRefusesIsToldAndAnotherIsAsked) {
  QUARVENTO_MOUNT_OR_SKIP(stick, GetParam(), 16);
  InFolder in(stick->path());
  furnishClassroom();
  const std::set<std::string> before = namesIn(".");
  long tried = 0;
  for (std::string_view refused : {"Ma?co", "Ma:co", "Ma*co", "Ma<co", "Ma|co", "Ma\"co"}) {
    TerminalSession window(programOptions());
    ASSERT_TRUE(window.waitForText("Come ti chiami? ")) << window.screenText();
    ASSERT_NO_FATAL_FAILURE(typeUntilShown(window, std::string(refused) + "\r", "La cartella non accetta il nome"));
    ASSERT_NO_FATAL_FAILURE(typeUntilShown(window, " ", "Come ti chiami? "));
    EXPECT_TRUE(window.running());
    window.signal(SIGTERM);
    EXPECT_EQ(window.waitForExit(), 128 + SIGTERM);
    EXPECT_EQ(namesIn("."), before) << refused;
    ++tried;
  }
  TerminalSession window(programOptions());
  ASSERT_TRUE(window.waitForText("Come ti chiami? ")) << window.screenText();
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(window, "Ma?co\r", "La cartella non accetta il nome"));
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(window, " ", "Come ti chiami? "));
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(window, "Marco\r", "Non esiste un archivio"));
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(window, "s", "Esci al DOS"));
  EXPECT_TRUE(isWholeArchive(readFileBytes("Marco.rec")));
  tallyFaults(tried);
}


// Lines of Marta's history, as the program writes them, none in the table.
std::string historyLines(std::size_t bytes) {
  HistoryEntry entry{.date = "01/12/2026", .time = "10:00:00", .lesson = 1, .length = 4,
                     .seconds = 3, .speed = 80, .errors = 0, .pupilName = "Marta", .wrongKeys = {}, .phrase = "asdf"};
  std::string lines;
  while (lines.size() < bytes) lines += encodeHistoryLine(entry);
  return lines;
}

std::uintmax_t freeBytes() {
  struct statvfs info {};
  return ::statvfs(".", &info) == 0 ? static_cast<std::uintmax_t>(info.f_bavail) * info.f_frsize : 0;
}

// A file that takes the room left but `leave` bytes (all of it for 0).
void fillDisk(std::uintmax_t leave) {
  std::FILE* filler = std::fopen("riempitivo", "wb");
  ASSERT_NE(filler, nullptr);
  std::string block(4096, 'x');
  while (freeBytes() > leave + block.size() && std::fwrite(block.data(), 1, block.size(), filler) == block.size())
    std::fflush(filler);
  if (leave == 0)
    while (std::fwrite(block.data(), 1, 1, filler) == 1 && std::fflush(filler) == 0) {
    }
  std::fclose(filler);
}

// Hidden files but the locks: the temporary files a program left behind.
std::set<std::string> temporaryFiles() {
  std::set<std::string> names;
  for (const std::string& name : namesIn("."))
    if (name.starts_with('.') && !name.ends_with(".lck")) names.insert(name);
  return names;
}

// A nearly full disk and a history past its limit: trimming would need room for a copy of
// the kept part, which is not there. The line is kept, the trim waits for room, and the
// pupil works on; once there is room the history is trimmed.
TEST(NearlyFullDisk, AHistoryPastItsLimitNeverStopsThePupil) {
  QUARVENTO_MOUNT_OR_SKIP(disk, FileSystem::tmpfs, 2);
  InFolder in(disk->path());
  furnishClassroom();
  const std::string old = historyLines(kHistoryLimitBytes + 64 * 1024);
  writeFileBytes("Marta.sto", old);
  ASSERT_NO_FATAL_FAILURE(fillDisk(96 * 1024));
  ASSERT_LT(freeBytes(), kHistoryKeptBytes);
  {
    TerminalSession marta(programOptions());
    ASSERT_TRUE(reachMenu(marta)) << marta.screenText();
    ASSERT_NO_FATAL_FAILURE(typePhrases(marta, 3));
    ASSERT_NO_FATAL_FAILURE(endAtMenu(marta));
  }
  std::string kept = readFileBytes("Marta.sto");
  EXPECT_TRUE(kept.starts_with(old));
  EXPECT_EQ(decodeHistory(kept).entries.size(), decodeHistory(old).entries.size() + 3);
  EXPECT_EQ(decodeHistory(kept).damagedLines, 0);
  EXPECT_TRUE(isWholeArchive(readFileBytes(std::string(kArchive))));
  EXPECT_EQ(temporaryFiles(), std::set<std::string>{});

  std::filesystem::remove("riempitivo");
  TerminalSession marta(programOptions());
  ASSERT_TRUE(reachMenu(marta)) << marta.screenText();
  ASSERT_NO_FATAL_FAILURE(typePhrases(marta, 1));
  ASSERT_NO_FATAL_FAILURE(endAtMenu(marta));
  std::string trimmed = readFileBytes("Marta.sto");
  EXPECT_LE(trimmed.size(), kHistoryKeptBytes + 256);
  EXPECT_EQ(decodeHistory(trimmed).damagedLines, 0);
  EXPECT_TRUE(kept.ends_with(trimmed.substr(0, trimmed.size() - (trimmed.size() - trimmed.rfind("Q1;")))));
  tallyFaults(4);
}

// A size limit the history has reached ("ulimit -f"): the line that would pass it is not
// written at all, the pupil is told once and works on, and the archive keeps the results.
TEST(SizeLimit, AHistoryThatCannotGrowIsToldOnceAndNothingIsHalfWritten) {
#ifdef QUARVENTO_THREAD_SANITIZER
  GTEST_SKIP() << "ThreadSanitizer's runtime sizes files of its own, which the limit refuses";
#endif
  QUARVENTO_MOUNT_OR_SKIP(disk, FileSystem::tmpfs, 4);
  InFolder in(disk->path());
  furnishClassroom();
  // The limit falls inside the next line.
  const std::string old = historyLines(16 * 1024);
  writeFileBytes("Marta.sto", old);
  std::optional<TerminalSession> marta;
  {
    FileSizeLimitForNextProgram limit(old.size() + 20);
    marta.emplace(programOptions());
  }
  ASSERT_TRUE(reachMenu(*marta)) << marta->screenText();
  marta->type("F");
  ASSERT_TRUE(marta->waitForText(" asdf", seconds(15))) << marta->screenText();
  ASSERT_TRUE(marta->waitForQuiet());
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(*marta, kPhrase, kResultPrompt));
  EXPECT_NE(marta->screenText().find(kHistoryNotKept), std::string::npos) << marta->screenText();
  for (int phrase = 0; phrase < 2; ++phrase) {
    marta->type("\r");
    ASSERT_TRUE(marta->waitUntil([&] { return marta->screenText().find(kResultPrompt) == std::string::npos; }));
    ASSERT_TRUE(marta->waitForQuiet());
    ASSERT_NO_FATAL_FAILURE(typeUntilShown(*marta, kPhrase, kResultPrompt));
    EXPECT_EQ(marta->screenText().find(kHistoryNotKept), std::string::npos) << "told once\n"
                                                                            << marta->screenText();
  }
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(*marta, "f", "Esci al DOS"));
  ASSERT_NO_FATAL_FAILURE(endAtMenu(*marta));
  EXPECT_EQ(readFileBytes("Marta.sto"), old);
  EXPECT_TRUE(isWholeArchive(readFileBytes(std::string(kArchive))));
  tallyFaults(3);
}

// A disk that fills up in the middle of the history's line: the part written is taken
// back, and the archive that cannot be saved either ends the program on its failure path.
TEST(FullDisk, AHistoryLineCutShortIsTakenBack) {
  QUARVENTO_MOUNT_OR_SKIP(disk, FileSystem::tmpfs, 1);
  InFolder in(disk->path());
  furnishClassroom();
  // The history ends a few bytes before a page of its own ends: the next line starts in
  // that page, and finds no other.
  std::string old = historyLines(8 * 1024);
  old = old.substr(0, old.rfind("Q1;", 8 * 1024 - 30));
  old += std::string(4096 - old.size() % 4096 - 30, ' ') + "\r\n";
  writeFileBytes("Marta.sto", old);
  TerminalSession marta(programOptions());
  ASSERT_TRUE(reachMenu(marta)) << marta.screenText();
  marta.type("F");
  ASSERT_TRUE(marta.waitForText(" asdf", seconds(15))) << marta.screenText();
  ASSERT_TRUE(marta.waitForQuiet());
  ASSERT_NO_FATAL_FAILURE(fillDisk(0));
  marta.type(kPhrase);
  EXPECT_EQ(marta.waitForExit(seconds(15)), 1) << marta.screenText();
  EXPECT_NE(marta.screenText().find("Il disco è pieno"), std::string::npos) << marta.screenText();
  EXPECT_EQ(readFileBytes("Marta.sto"), old);
  EXPECT_EQ(readFileBytes(std::string(kArchive)), pupilArchive());
  EXPECT_EQ(temporaryFiles(), std::set<std::string>{});
  tallyFaults(1);
}

// A history grown far past what the program reads whole (only possible from outside):
// the pupil is not trapped; the history keeps its newest lines, and says so.
TEST(OversizedHistory, IsTrimmedWithAMessageAndNeverTrapsThePupil) {
  QUARVENTO_MOUNT_OR_SKIP(disk, FileSystem::tmpfs, 48);
  InFolder in(disk->path());
  furnishClassroom();
  writeFileBytes("Marta.sto", historyLines(17 * 1024 * 1024));
  TerminalSession marta(programOptions());
  ASSERT_TRUE(reachMenu(marta)) << marta.screenText();
  marta.type("F");
  ASSERT_TRUE(marta.waitForText(" asdf", seconds(15))) << marta.screenText();
  ASSERT_TRUE(marta.waitForQuiet());
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(marta, kPhrase, kResultPrompt));
  EXPECT_NE(marta.screenText().find("Storia accorciata: era troppo lunga."), std::string::npos)
      << marta.screenText();
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(marta, "f", "Esci al DOS"));
  std::string kept = readFileBytes("Marta.sto");
  EXPECT_LE(kept.size(), kHistoryKeptBytes + 256);
  EXPECT_EQ(decodeHistory(kept).damagedLines, 0);
  // The targeted review reads the history too.
  marta.type("d");
  marta.pump(seconds(2));
  EXPECT_TRUE(marta.running()) << marta.screenText();
  EXPECT_EQ(marta.screenText().find("errore n."), std::string::npos) << marta.screenText();
  tallyFaults(2);
}

// "Nicolò" written decomposed (an o and a combining grave accent), as some systems and copy
// tools write it: the program finds the archive and its history under that name and makes
// no second one; a new pupil's files are named composed.
class DecomposedNames : public ::testing::TestWithParam<FileSystem> {};

TEST_P(DecomposedNames, AreFoundAndNewNamesAreComposed) {
  QUARVENTO_MOUNT_OR_SKIP(folder, GetParam(), 16);
  InFolder in(folder->path());
  writeFileBytes(kLessonFile.data(), lessonFileOf(1));
  const std::string decomposed = "Nicolo\xCC\x80", composed = "Nicol\xC3\xB2";
  writeFileBytes(decomposed + ".rec", testing::newArchiveBytes(1));
  HistoryEntry before{.date = "01/12/2026", .time = "10:00:00", .lesson = 1, .length = 4,
                      .seconds = 3, .speed = 80, .pupilName = "Nicol\x95", .wrongKeys = {}, .phrase = "asdf"};
  writeFileBytes(decomposed + ".sto", encodeHistoryLine(before));
  {
    TerminalSession nicolo(programOptions());
    ASSERT_TRUE(nicolo.waitForText("Come ti chiami? ")) << nicolo.screenText();
    nicolo.type(composed + "\r");
    ASSERT_TRUE(reachMenuAfterName(nicolo)) << nicolo.screenText();
    ASSERT_NO_FATAL_FAILURE(typePhrases(nicolo, 1));
    ASSERT_NO_FATAL_FAILURE(endAtMenu(nicolo));
  }
  std::set<std::string> names = namesIn(".");
  EXPECT_TRUE(names.contains(decomposed + ".rec"));
  EXPECT_FALSE(names.contains(composed + ".rec"));
  EXPECT_FALSE(names.contains(composed + ".sto"));
  EXPECT_EQ(historyOf(decomposed + ".sto").entries.size(), 2u);

  // The register lists one Nicolò.
  std::string command = e2e::programPath("quarvento") + " --registro . 2>&1";
  std::string shown;
  if (std::FILE* out = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) shown.append(buffer, got);
    ::pclose(out);
  }
  std::size_t rows = 0;
  for (std::size_t at = shown.find("Nicol"); at != std::string::npos; at = shown.find("Nicol", at + 1)) ++rows;
  EXPECT_EQ(rows, 1u) << shown;

  TerminalSession niccolo(programOptions());
  ASSERT_TRUE(niccolo.waitForText("Come ti chiami? ")) << niccolo.screenText();
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(niccolo, "Niccol\xC3\xB2\r", "Non esiste un archivio"));
  ASSERT_NO_FATAL_FAILURE(typeUntilShown(niccolo, "s", "Esci al DOS"));
  EXPECT_TRUE(namesIn(".").contains("Niccol\xC3\xB2.rec")) << "composed, as the program writes names";
  tallyFaults(2);
}

INSTANTIATE_TEST_SUITE_P(Folders, DecomposedNames, ::testing::Values(FileSystem::tmpfs, FileSystem::exfat),
                         [](const auto& info) { return info.param == FileSystem::exfat ? "exfat" : "tmpfs"; });

// The temporary files of rewrites that kills left behind go once they are an hour old,
// when a pupil starts; nothing else is touched, however alike its name.
TEST(LeftBehind, OldTemporaryFilesOfTheProgramGoAndNothingElse) {
  QUARVENTO_MOUNT_OR_SKIP(disk, FileSystem::tmpfs, 4);
  InFolder in(disk->path());
  furnishClassroom();
  auto makeOld = [](const std::string& name) {
    writeFileBytes(name, "x");
    std::filesystem::last_write_time(name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  };
  const std::set<std::string> gone = {".Marta.rec.Ab12Cd", ".Marta.sto.Zz99Yy", ".LIV01.FRA.q1W2e3",
                                      ".Luca.rec.000000"};
  for (const std::string& name : gone) makeOld(name);
  const std::set<std::string> kept = {".profile.Ab12Cd", ".Marta.rec.Ab12C", "Marta.rec.Ab12Cd",
                                      ".Marta.txt.Ab12Cd", ".Marta.rec.Ab12Cd.bak", ".Marta.rec.Ab-2Cd"};
  for (const std::string& name : kept) makeOld(name);
  writeFileBytes(".Marta.rec.Fr3sh0", "x");  // a rewrite under way, or just ended by a kill
  std::filesystem::create_directory(".Luca.sto.Ab12Cd");
  std::filesystem::create_symlink("Luca.rec", ".Luca.rec.Ab12Cd");
  const std::set<std::string> before = namesIn(".");
  TerminalSession marta(programOptions());
  ASSERT_TRUE(reachMenu(marta)) << marta.screenText();
  std::set<std::string> expected;
  for (const std::string& name : before)
    if (!gone.contains(name)) expected.insert(name);
  std::set<std::string> after = namesIn(".");
  after.erase(".marta.rec.lck");
  EXPECT_EQ(after, expected);
  tallyFaults(static_cast<long>(gone.size()));
}

// Keys typed as a person types them: a result a person can have, which enters the table.
void typeLikeAPerson(TerminalSession& window, std::string_view keys) {
  for (char key : keys) {
    window.type(std::string(1, key));
    window.pump(milliseconds(70));
  }
}

// Killed at random moments around the saving of results: after every restart the table
// holds exactly the results the history holds, none in one alone. Two series of kills, each
// from its own seed, side by side.
class Kills : public ::testing::TestWithParam<unsigned> {};

TEST_P(Kills, AResultAndItsHistoryLineAreBothOrNeither) {
  constexpr int kKills = 12;
  QUARVENTO_MOUNT_OR_SKIP(disk, FileSystem::tmpfs, 16);
  InFolder in(disk->path());
  furnishClassroom();
  const ScoreTable first = tableOf(pupilArchive());
  std::mt19937 random(GetParam());
  std::uniform_int_distribution<int> killAfterMs(0, 40);
  int resultsSeen = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    {
      TerminalSession marta(programOptions());
      ASSERT_TRUE(reachMenu(marta)) << marta.screenText();
      marta.type("F");
      ASSERT_TRUE(marta.waitForText(" asdf", seconds(15))) << marta.screenText();
      ASSERT_TRUE(marta.waitForQuiet());
      typeLikeAPerson(marta, kPhrase.substr(0, kPhrase.size() - 1));
      marta.type(kPhrase.substr(kPhrase.size() - 1));
      marta.pump(milliseconds(killAfterMs(random)));
      marta.signal(SIGKILL);
      EXPECT_EQ(marta.waitForExit(), 128 + SIGKILL);
      if (marta.screenText().find(kResultPrompt) != std::string::npos) ++resultsSeen;
    }
    // The restart puts a result the history alone kept into the table.
    TerminalSession again(programOptions());
    ASSERT_TRUE(reachMenu(again)) << again.screenText();
    HistoryReading history = historyOf("Marta.sto");
    EXPECT_EQ(history.damagedLines, 0);
    EXPECT_GE(static_cast<int>(history.entries.size()), resultsSeen);
    EXPECT_EQ(tableOf(readFileBytes(std::string(kArchive))), tableFromHistory(first, history.entries))
        << "kill " << kill;
    again.signal(SIGTERM);
    EXPECT_EQ(again.waitForExit(), 128 + SIGTERM);
  }
  std::cout << "uccisioni: " << kKills << ", risultati visti: " << resultsSeen
            << ", righe di storia: " << historyOf("Marta.sto").entries.size() << "\n";
  tallyFaults(kKills);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Kills, ::testing::Values(24u, 25u));

// The register while archives and histories are saved over and over: a file replaced while
// the register reads it is read whole, old or new, never as damage.
class RegisterDuringSaves : public ::testing::TestWithParam<FileSystem> {};

TEST_P(RegisterDuringSaves, ASaveNeverLooksLikeDamage) {
  constexpr int kRuns = 120;
  QUARVENTO_MOUNT_OR_SKIP(folder, GetParam(), 32);
  InFolder in(folder->path());
  const std::string archives[] = {pupilArchive(), testing::newArchiveBytes(7)};
  const std::string histories[] = {historyLines(200 * 1024), historyLines(20 * 1024)};
  writeFileBytes(std::string(kArchive), archives[0]);
  writeFileBytes("Marta.sto", histories[0]);
  std::atomic<bool> saving = true;
  std::atomic<long> saves = 0;
  std::thread saver([&] {
    PosixStorage folder;
    for (int turn = 0; saving; ++turn) {
      folder.replaceWhole(kArchive, archives[turn % 2]);
      folder.replaceWhole("Marta.sto", histories[turn % 2]);
      ++saves;
    }
  });
  std::string command = e2e::programPath("quarvento") + " --registro . 2>&1";
  int clean = 0;
  std::string firstDamage;
  for (int run = 0; run < kRuns; ++run) {
    std::string shown;
    if (std::FILE* out = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) shown.append(buffer, got);
      ::pclose(out);
    }
    bool damaged = shown.find("danneggiat") != std::string::npos || shown.find("non si legge") != std::string::npos ||
                   shown.find("illeggibil") != std::string::npos || shown.find("Marta") == std::string::npos;
    if (!damaged) ++clean;
    else if (firstDamage.empty()) firstDamage = shown;
  }
  saving = false;
  saver.join();
  std::cout << "registro: " << clean << " letture pulite su " << kRuns << ", " << saves << " salvataggi\n";
  EXPECT_EQ(clean, kRuns) << firstDamage;
  tallyInputs(kRuns);
  tallyFaults(saves);
}

INSTANTIATE_TEST_SUITE_P(Folders, RegisterDuringSaves,
                         ::testing::Values(FileSystem::tmpfs, FileSystem::exfat, FileSystem::fat),
                         [](const auto& info) {
                           return info.param == FileSystem::exfat ? "exfat" : info.param == FileSystem::fat ? "fat" : "tmpfs";
                         });

// A stalled disk (every fsync a second): the last key and the result are on the screen at
// once, "salvataggio..." half a second into the save, and the prompt once the save is done.
TEST(SlowDisk, TheLastKeyAndTheResultShowAtOnceAndTheSaveIsSaid) {
  QUARVENTO_MOUNT_OR_SKIP(disk, FileSystem::tmpfs, 4);
  InFolder in(disk->path());
  furnishClassroom();
  TerminalSession::Options options = programOptions();
  options.environment.push_back(std::string("LD_PRELOAD=") + QUARVENTO_SLOW_FSYNC);
  // The sanitizers' runtime must come first among the libraries, which the preload changes.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                                "verify_asan_link_order=0");
  TerminalSession marta(options);
  ASSERT_TRUE(reachMenu(marta)) << marta.screenText();
  marta.type("F");
  ASSERT_TRUE(marta.waitForText(" asdf", seconds(15))) << marta.screenText();
  ASSERT_TRUE(marta.waitForQuiet());
  marta.type(kPhrase);
  auto typed = std::chrono::steady_clock::now();
  // Bounds for a loaded machine: the save itself lasts two seconds (two fsyncs).
  ASSERT_TRUE(marta.waitForText("velocit", milliseconds(900))) << marta.screenText();
  ASSERT_TRUE(marta.waitForText("salvataggio...", milliseconds(1800))) << marta.screenText();
  auto noticed = std::chrono::steady_clock::now();
  EXPECT_EQ(marta.screenText().find(kResultPrompt), std::string::npos) << marta.screenText();
  ASSERT_TRUE(marta.waitForText(kResultPrompt, seconds(15))) << marta.screenText();
  auto prompted = std::chrono::steady_clock::now();
  EXPECT_GE(prompted - typed, milliseconds(1500)) << "the save waited for the disk";
  EXPECT_LT(noticed - typed, milliseconds(1800));
  EXPECT_EQ(marta.screenText().find("salvataggio..."), std::string::npos) << marta.screenText();
  tallyFaults(1);
}

INSTANTIATE_TEST_SUITE_P(Sticks, OnAStick, ::testing::Values(FileSystem::exfat, FileSystem::fat),
                         [](const auto& info) { return info.param == FileSystem::exfat ? "exfat" : "fat"; });

}  // namespace
}  // namespace quarvento::reliability
