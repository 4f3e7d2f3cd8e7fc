#include "userdata/best_scores.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pupil/history_format.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;

struct Placed {
  int column;
  std::string text;
};

// An 80-column row with each text at its column.
std::string rowOf(const std::vector<Placed>& texts) {
  std::string row(80, ' ');
  for (const Placed& placed : texts) row.replace(placed.column - 1, placed.text.size(), placed.text);
  return row;
}

// The table as the pupil saw it while the program waited for the key.
std::string shownRow(const HeadlessProgram& p, int row) { return p.device.shown().rowText(row); }

TEST(BestScores, NewArchiveShowsTenNumberedEmptyPlaces) {
  HeadlessProgram p;
  p.state.pupil.pupilName = "Franca";
  p.device.type("x");
  showBestScores(p.state);

  const Screen& shown = p.device.shown();
  EXPECT_EQ(shown.width, 80);
  EXPECT_EQ(shownRow(p, 1), rowOf({{1, "MIGLIORI PUNTEGGI DI Franca"}}));
  EXPECT_EQ(shownRow(p, 2), rowOf({}));
  EXPECT_EQ(shownRow(p, 3), rowOf({{15, "DATA"}, {29, "LEZIONE"}, {43, "VELOCITA'"}, {57, "ERRORI"}}));
  // Places not yet taken show their number only, no noughts.
  for (int n = 1; n <= 9; ++n)
    EXPECT_EQ(shownRow(p, 3 + n), rowOf({{1, " " + std::to_string(n) + " "}})) << "row " << n;
  EXPECT_EQ(shownRow(p, 13), rowOf({{1, " 10 "}}));
  EXPECT_EQ(shownRow(p, 14), rowOf({}));
  EXPECT_EQ(shownRow(p, 15), rowOf({{1, "PREMI UN TASTO PER CONTINUARE"}}));
  for (int column : {1, 40, 80}) {
    EXPECT_EQ(shown.at(4, column).foreground, 0);
    EXPECT_EQ(shown.at(4, column).background, 7);
  }
  EXPECT_EQ(shown.border, 1);
}

TEST(BestScores, FullTableShowsDateLessonSpeedErrorsBestFirst) {
  HeadlessProgram p;
  p.state.pupil.pupilName = std::string(59, 'n');
  for (int row = 0; row < kScoreRows; ++row)
    p.state.pupil.scoreTable[row] = ScoreEntry{.speed = 300.0f - 10 * row,
                                         .date = "0" + std::to_string(row) + "/12/2024",
                                         .errors = static_cast<float>(row),
                                         .lesson = static_cast<std::int16_t>(28 - row)};
  p.device.type("x");
  showBestScores(p.state);

  EXPECT_EQ(shownRow(p, 1), "MIGLIORI PUNTEGGI DI " + std::string(59, 'n'));
  EXPECT_EQ(shownRow(p, 2), rowOf({}));
  EXPECT_EQ(shownRow(p, 4),
            rowOf({{1, " 1 "}, {15, "00/12/2024"}, {29, " 28 "}, {43, " 300 "}, {57, " 0 "}}));
  EXPECT_EQ(shownRow(p, 13),
            rowOf({{1, " 10 "}, {15, "09/12/2024"}, {29, " 19 "}, {43, " 210 "}, {57, " 9 "}}));
  EXPECT_EQ(shownRow(p, 15), rowOf({{1, "PREMI UN TASTO PER CONTINUARE"}}));
}

// A name over one row moves the table down: one empty row after the name's last row, and
// the heading, rows and prompt in the same order below it.
TEST(BestScores, ALongNameKeepsItsRowsAndTheTableFollowsIt) {
  struct Case {
    int nameLength;
    int headingRow;
  };
  for (const Case& c : {Case{138, 4}, Case{139, 4}, Case{140, 5}, Case{255, 6}}) {
    HeadlessProgram p;
    p.state.pupil.pupilName = std::string(static_cast<std::size_t>(c.nameLength), 'n');
    p.device.type("x");
    showBestScores(p.state);

    std::string shown;
    for (int row = 1; row < c.headingRow - 1; ++row) shown += shownRow(p, row).substr(0, 80);
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, "MIGLIORI PUNTEGGI DI " + p.state.pupil.pupilName) << c.nameLength;
    EXPECT_EQ(shownRow(p, c.headingRow - 1), rowOf({})) << c.nameLength;
    EXPECT_EQ(shownRow(p, c.headingRow),
              rowOf({{15, "DATA"}, {29, "LEZIONE"}, {43, "VELOCITA'"}, {57, "ERRORI"}}))
        << c.nameLength;
    EXPECT_EQ(shownRow(p, c.headingRow + 10).substr(0, 4), " 10 ") << c.nameLength;
    EXPECT_EQ(shownRow(p, c.headingRow + 12), rowOf({{1, "PREMI UN TASTO PER CONTINUARE"}}));
  }
}

TEST(BestScores, AnyKeyLeadsBackToAClearedFortyColumnScreen) {
  for (Key key : {Key('x'), Key(kEnter), Key(kEscape), scanKey(scan::kF1), scanKey(scan::kDown)}) {
    HeadlessProgram p;
    p.state.pupil.pupilName = "Franca";
    p.device.elapse(1);  // a poll that finds no key waits on
    p.device.press(key);
    p.device.type("q");
    showBestScores(p.state);

    EXPECT_EQ(p.console.width(), 40);
    EXPECT_EQ(p.screen().toText(), std::string(25, '\n')) << "key " << static_cast<int>(key.character()) << ":" << static_cast<int>(key.scanCode());
    EXPECT_EQ(p.console.readKey(), Key('q')) << "only one key is used up";
  }
}

HistoryEntry lineOfTheMode(std::string date, int length, int errors, int lesson) {
  return HistoryEntry{.date = std::move(date), .time = "10:00:00", .lesson = lesson, .length = length,
                      .seconds = 20, .speed = 300, .errors = errors, .pupilName = "Franca", .wrongKeys = {},
                      .phrase = std::string(static_cast<std::size_t>(length), 'a'), .dsa = true};
}

// A pupil of the DSA mode with a history of the mode's lines and a table of speeds: the
// table of the mode, by right keys, from the history; never a speed.
struct DsaPupil {
  explicit DsaPupil(Variant variant) : p(variant) {
    p.state.pupil.pupilName = "Franca";
    p.state.pupil.archiveFileName = "Franca.rec";
    p.state.session.dsa = true;
    p.state.pupil.scoreTable[0] = ScoreEntry{.speed = 250, .date = "01/12/2026", .errors = 0, .lesson = 3};
    HistoryEntry timed = lineOfTheMode("02/12/2026", 30, 0, 3);
    timed.dsa = false;
    std::string history = encodeHistoryLine(timed);
    for (const HistoryEntry& entry : {lineOfTheMode("20/12/2026", 19, 1, 6), lineOfTheMode("21/12/2026", 30, 0, 6),
                                      lineOfTheMode("22/12/2026", 19, 1, 7)})
      history += encodeHistoryLine(entry);
    testing::writeFileBytes(directory.path() / "Franca.sto", history);
  }
  testing::TemporaryDirectory directory;
  HeadlessProgram p;
};

TEST(BestScores, ADsaPupilSeesTheResultsOfTheModeByRightKeysAndNoSpeed) {
  DsaPupil dsa(Variant::standard);
  dsa.p.device.type("x");
  showBestScores(dsa.p.state);
  EXPECT_EQ(shownRow(dsa.p, 3), rowOf({{15, "DATA"}, {29, "LEZIONE"}, {43, "TASTI GIUSTI"}, {57, "PRECISIONE"}}));
  EXPECT_EQ(shownRow(dsa.p, 4), rowOf({{1, " 1 "}, {15, "21/12/2026"}, {29, " 6 "}, {43, "30 su 30"}, {57, "100%"}}));
  // Equal shares and keys: the later lesson first.
  EXPECT_EQ(shownRow(dsa.p, 5), rowOf({{1, " 2 "}, {15, "22/12/2026"}, {29, " 7 "}, {43, "19 su 20"}, {57, "95%"}}));
  EXPECT_EQ(shownRow(dsa.p, 6), rowOf({{1, " 3 "}, {15, "20/12/2026"}, {29, " 6 "}, {43, "19 su 20"}, {57, "95%"}}));
  EXPECT_EQ(shownRow(dsa.p, 7), rowOf({{1, " 4 "}}));
  std::string shown = dsa.p.device.shown().toText();
  for (const char* never : {"VELOCITA", "250", "300", "02/12/2026"}) EXPECT_EQ(shown.find(never), std::string::npos) << never;

  // The speech variant says the same results as sentences, one a key.
  DsaPupil spoken(Variant::speech);
  spoken.p.device.type("  x");
  showBestScores(spoken.p.state);
  EXPECT_EQ(shownRow(spoken.p, 3), rowOf({{1, "1: 30 tasti giusti su 30, il 100%, lezione 6, il 21 dicembre 2026"}}));
  EXPECT_EQ(shownRow(spoken.p, 5), rowOf({{1, "3: 19 tasti giusti su 20, il 95%, lezione 6, il 20 dicembre 2026"}}));

  // Without a line of the mode yet, the places are empty: the speeds stay out of sight.
  HeadlessProgram fresh;
  testing::TemporaryDirectory empty;
  fresh.state.pupil.archiveFileName = "Nuova.rec";
  fresh.state.session.dsa = true;
  fresh.state.pupil.scoreTable[0] = ScoreEntry{.speed = 250, .date = "01/12/2026", .errors = 0, .lesson = 3};
  fresh.device.type("x");
  showBestScores(fresh.state);
  EXPECT_EQ(shownRow(fresh, 4), rowOf({{1, " 1 "}}));
}

}  // namespace
}  // namespace quarvento
