/*
 * Checks the class register from the files of a folder to its four outputs: terminal table,
 * spreadsheet, HTML pages and certificates. Most tests call buildClassRegister on a fixture folder
 * or on a temporary one they fill themselves; others build summaries with summarizePupil and join
 * them with assembleClassRegister, which needs no folder. The rendered text is then cut into
 * lines, cells or sections by the small helpers and compared with literal Italian wording. Dates
 * are handled as day numbers, and a period with optional ends decides which results count. The
 * last part adds a class with a pupil in the DSA mode, whose results are shown without a speed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pupil/history_format.h"
#include "register/class_register.h"
#include "register/register_page.h"
#include "register/register_table.h"

namespace quarvento {
namespace {

const std::filesystem::path kFixture = QUARVENTO_REGISTER_FIXTURE;

// Splits at the given line end. A last piece without one is kept, while a line end at the very end
// adds no empty line: both "a\nb" and "a\nb\n" give two lines.
std::vector<std::string> linesOf(const std::string& text, std::string_view end = "\n") {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Cells of one sheet row, quotes taken away as a spreadsheet does.
std::vector<std::string> csvCells(const std::string& row) {
  // Starting with one empty cell means that n separators give n + 1 cells, so an empty last cell
  // is counted too.
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    char c = row[i];
    // Inside quotes a doubled quote stands for one quote character. This case has to come before
    // the plain quote below, which would otherwise close the cell at the first of the two.
    if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
      cells.back() += '"';
      ++i;
    } else if (c == '"') {
      // Quotes only switch the state and are not copied, so "a;b" in quotes comes out as the
      // single cell a;b.
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

// A new folder of its own for each test, whatever else runs beside it; gone at the end.
class UniqueFolder {
 public:
  UniqueFolder() {
    // mkdtemp replaces the six X in the string itself and creates the folder, so the pattern has
    // to be a writable buffer and holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "registro-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp: " + pattern);
    path_ = pattern;
  }
  ~UniqueFolder() {
    // The overload with an error code reports failure through it instead of throwing, which
    // matters in a destructor. remove_all deletes symbolic links themselves and not what they
    // point to, so the links one test makes do no damage outside the folder.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the same folder a second time, possibly while the other object still uses
  // it.
  UniqueFolder(const UniqueFolder&) = delete;
  UniqueFolder& operator=(const UniqueFolder&) = delete;
  // Lets a test hand the object straight to buildClassRegister, which is given a path elsewhere.
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The search resumes one character after the last match, so overlapping matches would count
// separately; the markup searched for here cannot overlap itself.
std::size_t occurrences(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Built from kFixture, so it must stay below it: objects of one source file are initialised in the
// order they are written.
const std::filesystem::path kClass = kFixture / "3B";
const RegisterPeriod kTerm{.from = dayNumber("14/09/2026"), .to = dayNumber("18/12/2026")};

// Counts the bytes that are not UTF-8 continuation bytes, those of the form 10xxxxxx. The two
// bytes of è count as one column, as does the three-byte dash; combining or double-width
// characters would not be measured rightly.
std::size_t displayWidth(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Returns a reference into the register, which must outlive it. An unknown name throws, so a
// misspelt name fails the test instead of comparing a default pupil.
const PupilSummary& pupilNamed(const ClassRegister& classRegister, std::string_view name) {
  for (const PupilSummary& pupil : classRegister.pupils)
    if (pupil.name == name) return pupil;
  throw std::runtime_error("no pupil " + std::string(name));
}

TEST(ClassRegister, TheTerminalTableHasEveryPupilOnOneRowInEightyColumns) {
  // The end of the period plays the part of today: from 01/12 to 20/12 are the 19 idle days
  // expected for bruno and Carla. Anna, idle for 10 days and two lessons behind the class, stays
  // among the others.
  ClassRegister classRegister = buildClassRegister(kFixture, {.from = std::nullopt, .to = dayNumber("20/12/2026")});
  std::vector<std::string> lines = linesOf(registerText(classRegister, "aula"));
  const std::vector<std::string> expected = {
      "Registro della classe - 7 alunni - fino al 20/12/2026",
      "Cartella aula",
      "Alunno            Lez  Vel Err Prec Min/s Ultimo   Andam Obiet Tasti deboli",
      "DA SEGUIRE (4)",
      "bruno               2   80   4    —     — 01/12/26     — —     —",
      "    → fermo da 19 giorni; alla lezione 2, la classe alla 7",
      "Carla               7  150   1  88%   0,0 01/12/26     — —     —",
      "    → fermo da 19 giorni",
      "    ! 2 risultati non validi (frase incollata o velocità impossibile): non",
      "      contati",
      "Élia               12   95   3  91%   0,3 03/12/26     — —     è",
      "    → fermo da 17 giorni",
      "Vecchio             —   70   5    —     — 15/11/26     — —     —",
      "    → fermo da 35 giorni",
      "    ! archivio di sole 10 righe (formato vecchio): la lezione non c'è",
      "GLI ALTRI",
      "Anna Bianchi        5  132   2  96%   1,4 10/12/26  +16% —     e",
      "    ! storia: 1 riga illeggibile tralasciata",
      "Guasto            archivio danneggiato, riga 3: un numero atteso non c'è",
      "Vuoto             l'archivio è vuoto",
      "",
      "Tasti deboli della classe: e: debole per 1 alunno, è: debole per 1 alunno",
  };
  // Stops here if the table is too short, since the loop below indexes lines by the positions of
  // expected.
  ASSERT_GE(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  EXPECT_NE(registerText(classRegister, "aula").find("non sono mai"), std::string::npos);
  // The realistic class too: no line wider than 79 columns, the heading apart from the rows.
  RegisterLines term = registerLines(buildClassRegister(kClass, kTerm), "/srv/scuola/classi/3B");
  // Heading and body come apart so that a pager can hold the heading still: the title, the folder
  // and the column names.
  ASSERT_EQ(term.heading.size(), 3u);
  EXPECT_EQ(term.heading[0], "Registro della classe - 21 alunni - dal 14/09/2026 al 18/12/2026");
  EXPECT_TRUE(term.heading[2].starts_with("Alunno ")) << term.heading[2];
  // Width is measured in characters, because accents and dashes make the byte count larger than
  // the columns taken.
  for (const auto* part : {&term.heading, &term.body})
    for (const std::string& line : *part) EXPECT_LE(displayWidth(line), kTerminalTableWidth) << line;
  EXPECT_GT(term.body.size(), 25u);  // more than a screen: the pager has work
}

// The class of the fixture's generator: who stopped, who is behind, whose accuracy falls.
TEST(ClassRegister, ThePupilsToFollowComeFirstWithTheirReasons) {
  // The pupils to follow are sorted by name among themselves, ahead of the rest. Two reasons for
  // the same pupil are joined by a semicolon, as for Marco and Ospite.
  ClassRegister classRegister = buildClassRegister(kClass, kTerm);
  EXPECT_EQ(classRegister.classLesson, 9);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Elena Fabbri", "precisione in calo (da 99% a 95%)"},
      {"Irene Costa", "fermo da 21 giorni"},
      {"Luca Marini", "alla lezione 5, la classe alla 9"},
      {"Marco Ferri", "fermo da 64 giorni; alla lezione 3, la classe alla 9"},
      {"Ospite", "fermo da 77 giorni; alla lezione 2, la classe alla 9"},
  };
  // Strictly more, because the first pupil after the flagged ones is read below.
  ASSERT_GT(classRegister.pupils.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(classRegister.pupils[i].name, expected[i].first) << i;
    EXPECT_EQ(toFollowText(classRegister.pupils[i]), expected[i].second) << i;
  }
  EXPECT_TRUE(classRegister.pupils[expected.size()].toFollow.empty());
  // Marco's speed still rose before he stopped: the trend alone would not flag him.
  EXPECT_EQ(pupilNamed(classRegister, "Marco Ferri").trend, Trend::rising);
  // A pupil one day idle, or two lessons behind, is not flagged.
  EXPECT_TRUE(pupilNamed(classRegister, "Davide Esposito").toFollow.empty());
  // Zeno is at lesson 7 with the class at 9 and is left alone; Luca, at lesson 5, is flagged.
  // Changing the allowed gap must keep both results.
  EXPECT_TRUE(pupilNamed(classRegister, "Zeno Santoro").toFollow.empty());

  std::vector<std::string> body = registerLines(classRegister, "3B").body;
  EXPECT_EQ(body[0], "DA SEGUIRE (5)");
  EXPECT_TRUE(body[1].starts_with("Elena Fabbri ")) << body[1];
  EXPECT_EQ(body[2], "    → precisione in calo (da 99% a 95%)");
  // The sheet: a column of its own, the same pupils first.
  std::vector<std::string> rows = linesOf(registerCsv(classRegister).substr(3), "\r\n");
  EXPECT_EQ(csvCells(rows[0])[1], "Da seguire");
  // Row 0 is the heading, so row 4 is the fourth pupil and row 6 the first one who is not flagged.
  EXPECT_EQ(csvCells(rows[4])[0], "Marco Ferri");
  EXPECT_EQ(csvCells(rows[4])[1], "fermo da 64 giorni; alla lezione 3, la classe alla 9");
  EXPECT_EQ(csvCells(rows[6])[1], "");
  // The page: the first rows of its table.
  std::string page = registerPage(classRegister, "3B", "18/12/2026");
  EXPECT_EQ(occurrences(page, "<tr class=\"seguire\">"), 5u);
  // A flagged row carries the class attribute and a plain one does not, so comparing the two
  // positions proves the order within the page.
  EXPECT_LT(page.find("<tr class=\"seguire\">"), page.find("<tr><td><a"));
  EXPECT_NE(page.find("<p class=\"seguire\">Da seguire: fermo da 64 giorni; alla lezione 3, la classe alla 9</p>"),
            std::string::npos);
}

TEST(ClassRegister, TheClassWeakKeysAreCountedByPupils) {
  ClassRegister classRegister = buildClassRegister(kClass, kTerm);
  ASSERT_FALSE(classRegister.weakKeys.empty());
  EXPECT_EQ(classRegister.weakKeys[0].key, 's');
  // The number counts pupils for whom the key is weak, not mistakes: one pupil with many misses on
  // a key adds one.
  EXPECT_EQ(classRegister.weakKeys[0].pupils, 4);
  EXPECT_EQ(classWeakKeysText(classRegister.weakKeys), "s: debole per 4 alunni");
  // Every key weak for one pupil only is left out while another is weak for more.
  std::vector<ClassWeakKey> single = {{.key = 'o', .pupils = 1}, {.key = 'r', .pupils = 1}};
  EXPECT_EQ(classWeakKeysText(single), "o: debole per 1 alunno, r: debole per 1 alunno");
  EXPECT_EQ(classWeakKeysText({}), "—");
  EXPECT_NE(registerText(classRegister, "3B").find("Tasti deboli della classe: s: debole per 4 alunni\n"),
            std::string::npos);
  EXPECT_NE(registerPage(classRegister, "3B", "18/12/2026").find("Tasti deboli della classe: s: debole per 4 alunni"),
            std::string::npos);
}

TEST(ClassRegister, TheClassListShowsWhoHasNotStartedAndWhoIsNotOnIt) {
  ClassRegister classRegister = buildClassRegister(kClass, kTerm);
  EXPECT_TRUE(classRegister.hasClassList);
  // elenco.txt is Latin-1: Niccolò's ò is read as such and finds his archive.
  EXPECT_EQ(pupilNamed(classRegister, "Niccolò Pellegrini").listing, Listing::listed);
  EXPECT_EQ(pupilNamed(classRegister, "Ospite").listing, Listing::notListed);
  // An archive with no history takes the name from the list.
  EXPECT_EQ(pupilNamed(classRegister, "Pietro Gatti").fileName, "Pietro G.rec");
  std::vector<std::string> notStarted;
  for (const PupilSummary& pupil : classRegister.pupils)
    if (pupil.listing == Listing::notStarted) notStarted.push_back(pupil.name);
  // Pupils with no archive still get an entry in the register, and they appear here in name order.
  EXPECT_EQ(notStarted, (std::vector<std::string>{"Lorenzo Serra", "Matteo Bruno", "Sofia Leone"}));
  std::string text = registerText(classRegister, "3B");
  EXPECT_NE(text.find("\nLorenzo Serra     non ha ancora cominciato (nessun archivio)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    ! non è nell'elenco della classe\n"), std::string::npos);
  // The same list in UTF-8, with a blank line and a name twice.
  std::vector<PupilSummary> pupils;
  // "Niccolò " is eight characters with its trailing space, exactly the start of "Niccolò
  // Pellegrini"; trimming the file name before matching would hide that.
  pupils.push_back(summarizePupil("Niccolò .rec", "", std::nullopt));
  // Mixed line ends, a blank line, blanks around a name and a repeated name must come down to two
  // pupils: Ada without an archive, and Niccolò joined to his.
  ClassRegister small = assembleClassRegister(std::move(pupils), "Niccolò Pellegrini\r\n\r\n  Ada Neri \nAda Neri\n",
                                              {}, {});
  ASSERT_EQ(small.pupils.size(), 2u);
  EXPECT_EQ(small.pupils[0].name, "Ada Neri");
  EXPECT_EQ(small.pupils[0].listing, Listing::notStarted);
  EXPECT_EQ(small.pupils[1].name, "Niccolò Pellegrini");
  EXPECT_EQ(small.pupils[1].listing, Listing::listed);
  // Without a list, nobody is marked.
  EXPECT_EQ(buildClassRegister(kFixture).pupils[0].listing, Listing::noList);
}

TEST(ClassRegister, TheClassGoalFileIsReadOrSaysWhatIsWrong) {
  // Names are accepted in either case, with or without the accent, and with a colon or an equals
  // sign; lines starting with # and blank lines are passed over. A fault in a line is reported
  // with its number, while a goal that lacks one of its three values has no line to name.
  struct Case {
    std::string text;
    std::optional<ClassGoal> goal;
    std::string problem;
  } cases[] = {
      {"# primo quadrimestre\nlezione: 8\nvelocità: 120\nentro: 22/12/2026\n",
       ClassGoal{.lesson = 8, .speed = 120, .lastDay = *dayNumber("22/12/2026")}, ""},
      {"Lezione = 12\r\nvelocita = 150\r\n\r\nENTRO = 31/01/2027\r\n",
       ClassGoal{.lesson = 12, .speed = 150, .lastDay = *dayNumber("31/01/2027")}, ""},
      {"lezione: 8\nvelocità: 120\n", std::nullopt, "obiettivo.txt: servono lezione, velocità ed entro"},
      {"lezione: 30\n", std::nullopt, "obiettivo.txt, riga 1: la lezione va da 1 a 28"},
      {"lezione: 8\nentro: 31/02/2027\n", std::nullopt, "obiettivo.txt, riga 2: la data va scritta GG/MM/AAAA"},
      {"lezione 8\n", std::nullopt, "obiettivo.txt, riga 1: manca \":\" tra il nome e il valore"},
      {"lezione: 8\ncolore: blu\n", std::nullopt, "obiettivo.txt, riga 2: \"colore\" non è lezione, velocità o entro"},
  };
  for (const Case& c : cases) {
    ClassGoalReading reading = readClassGoal(c.text);
    EXPECT_EQ(reading.problem, c.problem) << c.text;
    // Both sides must agree on whether there is a goal before either optional is read below.
    ASSERT_EQ(reading.goal.has_value(), c.goal.has_value()) << c.text;
    if (c.goal) {
      EXPECT_EQ(reading.goal->lesson, c.goal->lesson);
      EXPECT_EQ(reading.goal->speed, c.goal->speed);
      EXPECT_EQ(reading.goal->lastDay, c.goal->lastDay);
    }
  }
  ClassGoal goal{.lesson = 8, .speed = 120, .lastDay = *dayNumber("22/12/2026")};
  EXPECT_EQ(classGoalText(goal), "lezione 8 a 120 battute al minuto entro il 22/12/2026");
  // The arguments are the day the goal was reached, if any, and the day of looking. The deadline
  // itself still counts on both sides: reaching it that day is in time, and not having reached it
  // that day is notYet. One day more turns these into late and missed.
  int deadline = goal.lastDay;
  EXPECT_EQ(goalStateOn(goal, deadline, deadline), GoalState::reached);
  EXPECT_EQ(goalStateOn(goal, deadline + 1, deadline + 5), GoalState::late);
  EXPECT_EQ(goalStateOn(goal, std::nullopt, deadline), GoalState::notYet);
  EXPECT_EQ(goalStateOn(goal, std::nullopt, deadline + 1), GoalState::missed);
  // The arguments are lesson, then speed. Both minimums must be met, and an impossible speed is
  // refused even though it is above the one asked for.
  EXPECT_FALSE(meetsGoal(goal, 7, 200));   // fast, but at an earlier lesson
  EXPECT_FALSE(meetsGoal(goal, 9, 2000));  // pasted
  EXPECT_TRUE(meetsGoal(goal, 9, 120));
}

TEST(ClassRegister, EachPupilIsShownWhetherTheGoalIsReached) {
  ClassRegister classRegister = buildClassRegister(kClass, kTerm);
  ASSERT_TRUE(classRegister.goal);
  const PupilSummary& zeno = pupilNamed(classRegister, "Zeno Santoro");  // lesson 7
  EXPECT_EQ(zeno.goal, GoalState::notYet);
  EXPECT_EQ(goalText(zeno), "non ancora");
  const PupilSummary& giulia = pupilNamed(classRegister, "Giulia Greco");
  EXPECT_EQ(giulia.goal, GoalState::reached);
  EXPECT_EQ(goalText(giulia), "raggiunto il " + dateOfDay(*giulia.goalReachedOn));
  // Reached on the first day of a result at lesson 8 or later at 120 or more.
  std::filesystem::path history = kClass / "Giulia G.sto";
  std::ifstream in(history, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::optional<int> first;
  // Takes the first matching entry in the order of the file; a dated line that was out of order
  // would change the answer.
  for (const HistoryEntry& entry : decodeHistory(bytes.str()).entries)
    if (!first && entry.lesson >= 8 && entry.speed >= 120) first = dayNumber(entry.date);
  EXPECT_EQ(giulia.goalReachedOn, first);
  EXPECT_EQ(pupilNamed(classRegister, "Lorenzo Serra").goal, std::nullopt);  // not started
  std::string text = registerText(classRegister, "3B");
  EXPECT_NE(text.find("Obiettivo della classe: lezione 8 a 120 battute al minuto entro il 22/12/2026;\n"
                      "  raggiunto da 14 su 19."), std::string::npos) << text;
  // After the deadline, a pupil who has not reached it has missed it.
  RegisterPeriod later = kTerm;
  later.to = dayNumber("08/01/2027");
  // The register is a temporary that lives until the end of this statement, long enough to read
  // the goal through the reference.
  EXPECT_EQ(pupilNamed(buildClassRegister(kClass, later), "Zeno Santoro").goal, GoalState::missed);
}

// A history of two days apart, 24/11 and 15/12, with a table best from last year.
TEST(ClassRegister, ThePeriodLimitsEveryFigureAndAnOldBestStaysOut) {
  // Two filled score rows, eight empty ones and the seven settings make a whole archive with the
  // lesson at 7. The 210 is the best of the table, but its date in May is outside the December
  // period tested first.
  std::string archive = "210,\"10/05/2026\",0,6\r\n100,\"15/12/2026\",2,7\r\n";
  for (int i = 0; i < 8; ++i) archive += "0,\"        \",0,0\r\n";
  archive += "2\r\n0\r\n7\r\n0\r\n1\r\n1\r\n1\r\n";
  // Encodes one history line with the fixed time and lesson, leaving the name, phrase and wrong
  // keys at their defaults, since only the figures matter here.
  auto line = [](std::string date, int speed, int length, int errors, double seconds) {
    HistoryEntry entry;
    entry.date = std::move(date);
    entry.time = "10:00:00";
    entry.lesson = 7;
    entry.length = length;
    entry.seconds = seconds;
    entry.speed = speed;
    entry.errors = errors;
    return encodeHistoryLine(entry);
  };
  std::string history = line("24/11/2026", 90, 20, 0, 60) + line("15/12/2026", 100, 36, 4, 120) +
                        line("15/12/2026", 80, 20, 1, 60);
  RegisterPeriod december{.from = dayNumber("01/12/2026"), .to = dayNumber("21/12/2026")};
  PupilSummary pupil = summarizePupil("Ugo.rec", archive, history, december);
  // The line of 24/11 falls before the period, which leaves two exercises of 120 and 60 seconds,
  // the 3 minutes checked next.
  EXPECT_EQ(pupil.exercises, 2);
  EXPECT_DOUBLE_EQ(pupil.minutes, 3);
  ASSERT_TRUE(pupil.best);
  EXPECT_EQ(pupil.best->speed, 100);  // May's 210 is not this term's
  EXPECT_EQ(pupil.best->date, "15/12/2026");
  ASSERT_TRUE(pupil.accuracyPercent);
  // The two phrases have 36 + 20 = 56 right keys and 4 + 1 = 5 errors, so 61 typed and about 91.8
  // percent.
  EXPECT_DOUBLE_EQ(*pupil.accuracyPercent, 100.0 * 56 / 61);  // right keys out of all typed
  EXPECT_EQ(pupil.lastDay, "15/12/2026");
  ASSERT_EQ(pupil.days.size(), 1u);
  // A day's speed is the mean of its results, here (100 + 80) / 2.
  EXPECT_FLOAT_EQ(pupil.days[0].speed, 90);
  std::vector<PupilSummary> pupils{pupil};
  ClassRegister classRegister = assembleClassRegister(pupils, std::nullopt, {}, december);
  // 3 minutes over the 21 days of the period: 1 a week.
  EXPECT_DOUBLE_EQ(classRegister.pupils[0].minutesAWeek, 1);
  // From the last result on 15/12 to the end of the period on 21/12.
  EXPECT_EQ(classRegister.pupils[0].idleDays, 6);
  std::vector<std::string> cells = registerCells(classRegister.pupils[0]);
  EXPECT_EQ(cells[6], "91,8");
  EXPECT_EQ(cells[9], "1,0");
  // The whole history: the old best counts, the first day starts the weeks.
  PupilSummary always = summarizePupil("Ugo.rec", archive, history);
  EXPECT_EQ(always.best->speed, 210);
  EXPECT_EQ(always.exercises, 3);
  ClassRegister whole = assembleClassRegister({always}, std::nullopt, {}, {});
  // With no end given, the register is seen on the last day found in the data, not on the day the
  // test runs, so the result does not change with the calendar.
  EXPECT_EQ(whole.seenOn, *dayNumber("15/12/2026"));
  // Holds days, with both the first and the last counted; dividing by 7.0 gives the weeks. The 4
  // minutes are the 60 + 120 + 60 seconds of the three history lines.
  int weeksFromMay = *dayNumber("15/12/2026") - *dayNumber("10/05/2026") + 1;
  EXPECT_DOUBLE_EQ(whole.pupils[0].minutesAWeek, 4 / (weeksFromMay / 7.0));
}

TEST(ClassRegister, DayNumbersAndDatesGoBothWays) {
  // Day 0 is 1 January 1970. The next two checks cross the end of February in a leap year and in a
  // common one.
  EXPECT_EQ(dayNumber("01/01/1970"), 0);
  EXPECT_EQ(dayNumber("29/02/2028"), *dayNumber("28/02/2028") + 1);
  EXPECT_EQ(dayNumber("01/03/2027"), *dayNumber("28/02/2027") + 1);
  // Days and months must have two digits and slashes between them, and the date must exist. The
  // blank text is what an empty score row holds as its date.
  for (std::string_view bad : {"29/02/2027", "32/01/2026", "1/1/2026", "01-01-2026", "00/01/2026", "        "})
    EXPECT_EQ(dayNumber(bad), std::nullopt) << bad;
  // Five whole years with the leap years 2024 and 2028 among them. ASSERT stops at the first
  // mismatch instead of reporting over a thousand.
  for (int day = *dayNumber("01/01/2024"); day < *dayNumber("01/01/2029"); ++day)
    ASSERT_EQ(dayNumber(dateOfDay(day)), day) << dateOfDay(day);
}

// The register and the review read the same rule: the keys of a pupil's history as the
// weak-key analysis finds them are the ones the register shows.
TEST(ClassRegister, TheWeakKeysAreThoseOfTheAnalysisForEveryPupil) {
  for (const std::filesystem::path& folder : {kFixture, kClass}) {
    ClassRegister classRegister = buildClassRegister(folder);
    for (const PupilSummary& pupil : classRegister.pupils) {
      // Pupils known only from the class list have no file name, and so no history to compare.
      if (pupil.fileName.empty()) continue;
      std::filesystem::path history = folder / pupil.fileName;
      history.replace_extension(".sto");
      KeyRecord keys;
      // A missing history is allowed: the record stays empty, and the register must then show no
      // weak keys either.
      if (std::filesystem::exists(history)) {
        std::ifstream in(history, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        keys.add(decodeHistory(bytes.str()).entries);
      }
      EXPECT_EQ(weakKeysText(pupil.weakKeys), weakKeysText(keys.weakKeys())) << pupil.name;
      EXPECT_EQ(registerCells(pupil)[12], weakKeysText(keys.weakKeys())) << pupil.name;
      std::size_t wrongKeys = 0;
      // The comparison adds 1 for each key missed at least once. The pupil's mistakes list those
      // too, not only the keys that pass the weak-key rule.
      for (const KeyFigures& key : keys.allKeys()) wrongKeys += key.wrong > 0;
      EXPECT_EQ(pupil.mistakes.size(), wrongKeys) << pupil.name;
    }
  }
  // Anna's a went wrong twice in 32 places and her space once: slips, not weak keys.
  ClassRegister small = buildClassRegister(kFixture);
  const PupilSummary& anna = pupilNamed(small, "Anna Bianchi");
  // The a gives (2 + 1) / (32 + 2), about 0.088, under the 0.1 of the rule. The e, missed 3 times
  // in 24, gives 4/26, about 0.15.
  ASSERT_EQ(anna.weakKeys.size(), 1u);
  EXPECT_EQ(anna.weakKeys[0].key, 'e');
}

TEST(ClassRegister, AFolderWithoutArchivesOrThatCannotBeReadSaysSo) {
  UniqueFolder empty;
  // A folder with no archives is a valid, empty register with a message of its own; a folder that
  // does not exist throws, as the second half of the test shows.
  EXPECT_EQ(registerText(buildClassRegister(empty), "vuota"),
            "Registro della classe - 0 alunni\nCartella vuota\n"
            "Nessun archivio di alunni (.rec) in questa cartella.\n");
  try {
    buildClassRegister(empty / "non-c-è");
    // Reached only if no exception came; without it the test would pass in silence.
    ADD_FAILURE() << "a missing folder was read";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("non esiste"), std::string::npos) << failure.what();
  }
}

TEST(ClassRegister, TheSheetOpensWithSemicolonsDecimalCommasAndAccents) {
  std::string sheet = registerCsv(buildClassRegister(kFixture));
  // The UTF-8 byte order mark tells spreadsheet programs how to read the accents.
  ASSERT_TRUE(sheet.starts_with("\xEF\xBB\xBF"));
  std::vector<std::string> rows = linesOf(sheet.substr(3), "\r\n");
  // The heading and the seven pupils; the damaged and the empty archive have rows of their own
  // too.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(csvCells(rows[0]),
            (std::vector<std::string>{"Alunno", "Da seguire", "Lezione", "Migliore", "Errori", "Data",
                                      "Precisione %", "Esercizi", "Minuti", "Minuti a settimana",
                                      "Ultimo giorno", "Andamento", "Tasti deboli", "Obiettivo",
                                      "Risultati non validi", "Note", "File"}));
  std::vector<std::string> anna;
  for (const std::string& row : rows)
    if (row.starts_with("Anna")) anna = csvCells(row);
  EXPECT_EQ(anna, (std::vector<std::string>{"Anna Bianchi", "", "5", "132", "2", "10/12/2026", "95,8", "8", "2,7",
                                            "2,7", "10/12/2026", "in crescita (+16%)", "e 3 su 24 (r)", "", "0",
                                            "storia: 1 riga illeggibile tralasciata", "Anna Bia.rec"}));
  for (const std::string& row : rows) {
    std::vector<std::string> cells = csvCells(row);
    // Rows for pupils without figures must keep the same 17 cells, or their later columns would
    // slip under the wrong headings.
    EXPECT_EQ(cells.size(), 17u) << row;
    if (cells[0] == "Carla") {
      EXPECT_EQ(cells[3], "150");  // the pasted 3000 of the table is not the best
      EXPECT_EQ(cells[14], "2");
    }
    if (cells[0] == "Élia") EXPECT_EQ(cells[16], "Élia.rec");
    if (cells[0] == "Guasto") {
      EXPECT_EQ(cells[2], "");  // no lesson: an empty cell, not a dash to sum
      EXPECT_EQ(cells[15], "archivio danneggiato, riga 3: un numero atteso non c'è");
    }
  }
  // The class list's marks are notes of the sheet.
  std::string classSheet = registerCsv(buildClassRegister(kClass, kTerm));
  // This note is quoted because it holds a comma, although the separator is a semicolon; the note
  // in the next check has none and stays bare. The empty cell at the end is the file that a pupil
  // who has not started does not have.
  EXPECT_NE(classSheet.find(";\"nell'elenco, non ha ancora cominciato\";\r\n"), std::string::npos);
  EXPECT_NE(classSheet.find(";non è nell'elenco della classe;Ospite.rec\r\n"), std::string::npos);
}

TEST(ClassRegister, TheSheetQuotesCellsThatHoldSeparatorsOrQuotes) {
  UniqueFolder folder;
  // The temporary stream creates the file and closes it at the end of the statement, so the folder
  // is complete before it is read.
  std::ofstream(folder / "a;b.rec", std::ios::binary) << "";
  std::ofstream(folder / "c\"d.rec", std::ios::binary) << "";
  // std::filesystem takes a name that only starts with a dot as having no extension, so looking
  // for archives by extension() would miss this one.
  std::ofstream(folder / ".rec", std::ios::binary) << "";  // a pupil who typed no name
  std::string sheet = registerCsv(buildClassRegister(folder));
  std::vector<std::string> rows = linesOf(sheet.substr(3), "\r\n");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(csvCells(rows[1])[0], "(senza nome)");
  EXPECT_EQ(csvCells(rows[1])[16], ".rec");
  // Checks the raw text, since csvCells would give the same cell whether or not the quotes were
  // needed.
  EXPECT_TRUE(rows[2].starts_with("\"a;b\";")) << rows[2];
  EXPECT_EQ(csvCells(rows[2])[0], "a;b");
  EXPECT_EQ(csvCells(rows[3])[0], "c\"d");
  EXPECT_EQ(csvCells(rows[3]).size(), 17u);
}

TEST(ClassRegister, TheSheetShowsNamesThatLookLikeFormulasAsText) {
  UniqueFolder folder;
  // An apostrophe goes in front of a name that starts with =, +, -, @, tab or CR, and the cell is
  // quoted. The file column holds the same name and gets the same treatment.
  struct Case {
    std::string name;
    std::string rowStart, rowEnd;  // the name's cell and the file's, as written
  } cases[] = {
      {"=1+1", "\"'=1+1\";", ";\"'=1+1.rec\""},
      {"+39 Ugo", "\"'+39 Ugo\";", ";\"'+39 Ugo.rec\""},
      {"-Rino", "\"'-Rino\";", ";\"'-Rino.rec\""},
      {"@Pia", "\"'@Pia\";", ";\"'@Pia.rec\""},
      {"\tTeo", "\"'\tTeo\";", ";\"'\tTeo.rec\""},
      {"\rRita", "\"'\rRita\";", ";\"'\rRita.rec\""},
      {"Ugo=1-2", "Ugo=1-2;", ";Ugo=1-2.rec"},  // only the first character matters
  };
  for (const Case& c : cases) std::ofstream(folder / (c.name + ".rec"), std::ios::binary) << "";
  std::string sheet = registerCsv(buildClassRegister(folder));
  for (const Case& c : cases) {
    // The line end in front ties the match to the start of a row. No heading is confused with it,
    // as the heading row has nothing before it.
    std::size_t start = sheet.find("\r\n" + c.rowStart);
    ASSERT_NE(start, std::string::npos) << c.name;
    std::size_t end = sheet.find(c.rowEnd + "\r\n", start);
    EXPECT_NE(end, std::string::npos) << c.name;
    // The first line end after the row's start must come right behind the expected last cell,
    // which proves that both cells are in the same row. The 2 skips the line end matched in front
    // of the row.
    EXPECT_EQ(sheet.find("\r\n", start + 2), end + c.rowEnd.size()) << c.name;
  }
}

// Returns the text from a pupil's heading up to the end of that section, or nothing if the pupil
// has none. The name is looked for as it stands in the HTML, so one with escaped characters must
// be passed in escaped.
std::string sectionOf(const std::string& page, const std::string& name) {
  std::size_t start = page.find("<h2>" + name + "</h2>");
  if (start == std::string::npos) return {};
  return page.substr(start, page.find("</section>", start) - start);
}

TEST(ClassRegister, ThePageHoldsTheTableALegendAndAChartAndAKeyboardPerPupil) {
  std::string page = registerPage(buildClassRegister(kFixture), "aula", "23/12/2026");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"it\">"));
  // The damaged and the empty archive are one line of the table, without a page of dashes.
  EXPECT_EQ(occurrences(page, "<section class=\"alunno\""), 5u);
  // Two drawings for each of the five sections: the chart over time and the keyboard.
  EXPECT_EQ(occurrences(page, "<svg "), 10u);
  for (std::string name : {"Anna Bianchi", "bruno", "Carla", "Élia", "Vecchio"})
    EXPECT_FALSE(sectionOf(page, name).empty()) << name;
  EXPECT_TRUE(sectionOf(page, "Guasto").empty());
  EXPECT_NE(page.find("<tr class=\"una-riga\"><td>Guasto</td><td colspan=\"13\">archivio danneggiato, riga 3: un "
                      "numero atteso non c&#39;è</td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr class=\"una-riga\"><td>Vuoto</td><td colspan=\"13\">l&#39;archivio è vuoto</td></tr>"),
            std::string::npos);
  EXPECT_NE(sectionOf(page, "bruno").find("Nessun esercizio valido nel periodo"), std::string::npos);
  // The legend tells what each heading means.
  for (std::string_view term : {"<li><b>Migliore</b>: battute al minuto del risultato valido più veloce del periodo; "
                                "Errori e Data sono di quel risultato.</li>",
                                "<li><b>Da seguire</b>", "<li><b>Precisione</b>", "<li><b>Ultimo giorno</b>"})
    EXPECT_NE(page.find(term), std::string::npos) << term;
  // Results not counted are said on the pupil's page; the grammar of one error.
  std::string carla = sectionOf(page, "Carla");
  EXPECT_NE(carla.find("2 risultati non contati (frase incollata o velocità impossibile)."), std::string::npos);
  EXPECT_NE(carla.find("migliore 150 battute al minuto con 1 errore (01/12/2026)"), std::string::npos) << carla;
  EXPECT_NE(sectionOf(page, "Anna Bianchi").find("Nessun risultato non valido."), std::string::npos);
  // Printing: one pupil a page on A4.
  EXPECT_NE(page.find("@page { size: A4;"), std::string::npos);
  EXPECT_NE(page.find("break-before: page"), std::string::npos);
  // Self-contained: no script, no other file, no address but the SVG namespace.
  for (std::string_view outside : {"<script", "<link", "<img", "<iframe", "src=", "url(", "@import"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  // If the two counts are equal, no address other than the namespace appears anywhere in the page.
  EXPECT_EQ(occurrences(page, "http"), occurrences(page, "xmlns=\"http://www.w3.org/2000/svg\""));

  // Élia's section: the è key is one of the marked ones, with its count.
  std::string elia = sectionOf(page, "Élia");
  std::size_t key = elia.find(">è</text>");
  ASSERT_NE(key, std::string::npos);
  // The key's label is found first, then the group around it: back to the nearest opening tag and
  // on to the closing one. This keeps the colour and count of a neighbouring key out of the check.
  std::string keyGroup = elia.substr(elia.rfind("<g>", key), elia.find("</g>", key) - elia.rfind("<g>", key));
  EXPECT_NE(keyGroup.find("fill=\"#e53935\""), std::string::npos) << keyGroup;
  EXPECT_NE(keyGroup.find(">4</text>"), std::string::npos) << keyGroup;
  EXPECT_EQ(withErrorsText(0), "con 0 errori");
  EXPECT_EQ(withErrorsText(1), "con 1 errore");
  // The count may be a mean and is rounded to a whole number before singular or plural is chosen.
  EXPECT_EQ(withErrorsText(2.4), "con 2 errori");
}

// The x of each date label under a chart, and its text.
std::vector<std::pair<double, std::string>> dateLabels(const std::string& svg) {
  std::vector<std::pair<double, std::string>> labels;
  const std::string marker = "<text class=\"data\" x=\"";
  for (std::size_t at = svg.find(marker); at != std::string::npos; at = svg.find(marker, at + 1)) {
    std::size_t text = svg.find('>', at) + 1;
    // stod stops at the quote that closes the attribute, so the number needs no cutting out.
    labels.emplace_back(std::stod(svg.substr(at + marker.size())), svg.substr(text, svg.find('<', text) - text));
  }
  return labels;
}

// Fills in the practice days only, which is what the chart is drawn from here. The dates must be
// real ones, since the optional is read unchecked, and in time order.
PupilSummary practisingOn(const std::vector<std::string>& dates) {
  PupilSummary pupil;
  for (const std::string& date : dates)
    pupil.days.push_back({.day = *dayNumber(date), .speed = 100, .errors = 1, .exercises = 3, .timedExercises = 3});
  return pupil;
}

TEST(ClassRegister, ChartsHaveATimeAxisWhoseDatesNeverOverlap) {
  constexpr double kLabelWidth = 62;  // "dd/mm/yyyy" at 11 px
  std::vector<PupilSummary> pupils = {
      practisingOn({"10/12/2026"}),
      practisingOn({"10/12/2026", "11/12/2026"}),
      practisingOn({"22/09/2026", "29/09/2026", "30/09/2026", "01/10/2026", "10/12/2026"}),
      practisingOn({"01/09/2024", "15/06/2027"}),
  };
  // Puts 200 days between the two of the last pupil, four days apart. The last falls 796 days
  // after 02/09/2024, in November 2026, so inserting before the final day keeps the list in time
  // order.
  for (std::size_t day = 0; day < 200; ++day)
    pupils.back().days.insert(pupils.back().days.end() - 1,
                              {.day = *dayNumber("02/09/2024") + static_cast<int>(day) * 4, .speed = 90, .errors = 2, .exercises = 1, .timedExercises = 1});
  for (const PupilSummary& classPupil : buildClassRegister(kClass, kTerm).pupils) pupils.push_back(classPupil);
  for (const PupilSummary& pupil : pupils) {
    // Pupils who have not practised have no days, and front() on their empty list would be
    // undefined.
    if (pupil.days.empty()) continue;
    std::vector<std::pair<double, std::string>> labels = dateLabels(progressChart(pupil));
    ASSERT_FALSE(labels.empty()) << pupil.name;
    EXPECT_EQ(labels.front().second, dateOfDay(pupil.days.front().day));
    for (std::size_t i = 0; i < labels.size(); ++i) {
      // Labels are centred on their x, so half a label must fit on either side within the 700
      // units of the chart's width.
      EXPECT_GE(labels[i].first - kLabelWidth / 2, 0) << labels[i].second;
      EXPECT_LE(labels[i].first + kLabelWidth / 2, 700) << labels[i].second;
      if (i > 0) {
        // A label's width plus 8 units of space, 70 from centre to centre.
        EXPECT_GE(labels[i].first - labels[i - 1].first, kLabelWidth + 8) << labels[i].second;
        EXPECT_GT(*dayNumber(labels[i].second), *dayNumber(labels[i - 1].second));
      }
    }
  }
  // The weeks of absence show: the points of 22/09 and 10/12 lie far apart, the line breaks.
  std::string svg = progressChart(pupils[2]);
  EXPECT_EQ(occurrences(svg, "<polyline "), 2u);
  EXPECT_EQ(occurrences(svg, "<circle "), 5u);
  // Marco stopped in October: his axis ends there.
  ClassRegister classRegister = buildClassRegister(kClass, kTerm);
  std::string marco = progressChart(pupilNamed(classRegister, "Marco Ferri"));
  // He was idle for 64 days on 18/12/2026, which makes 15/10/2026 his last day; the axis does not
  // run on to the end of the period.
  EXPECT_LE(*dayNumber(dateLabels(marco).back().second), *dayNumber("15/10/2026"));
}

TEST(ClassRegister, NamesFromOutsideAreShownAsTextNeverAsMarkup) {
  UniqueFolder folder;
  std::ofstream(folder / "<b>x&y.rec", std::ios::binary) << "";
  // The name with a closing tag can only come from the class list, because a slash cannot be part
  // of a file name.
  std::ofstream(folder / "elenco.txt", std::ios::binary) << "<script>z</script>\n";
  ClassRegister classRegister = buildClassRegister(folder);
  // Both kinds of page are searched together, so the names from the file, the list and the folder
  // title must be escaped in each.
  std::string page = registerPage(classRegister, "<i>", "23/12/2026") + certificatesPage(classRegister, "<i>", "x");
  EXPECT_EQ(page.find("<b>x"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("<td>&lt;b&gt;x&amp;y</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>&lt;script&gt;z&lt;/script&gt;</td>"), std::string::npos);
}

TEST(ClassRegister, AboveAFewHundredPupilsThePageIsAnIndexAndAPageALetter) {
  std::vector<PupilSummary> pupils;
  for (int i = 0; i < 320; ++i) {
    // The remainder spreads the names over the initials a, b and c: 107, 107 and 106 pupils.
    std::string name = std::string(1, static_cast<char>('a' + i % 3)) + "lunno" + std::to_string(i);
    PupilSummary pupil = summarizePupil(name + ".rec", "", std::nullopt);
    // An empty archive leaves the pupil marked unreadable, and such pupils get a table line but no
    // section. Clearing the mark and giving a lesson makes these 320 count as readable.
    pupil.archiveUnreadable = false;
    pupil.lesson = 3;
    pupils.push_back(pupil);
  }
  // É is filed under e with its accent set aside, and the underscore goes to the page for the
  // others. Both stay unreadable, so they add no section to the total below.
  pupils.push_back(summarizePupil("Élia.rec", "", std::nullopt));
  pupils.push_back(summarizePupil("_x.rec", "", std::nullopt));
  ClassRegister classRegister = assembleClassRegister(pupils, std::nullopt, {}, {});
  std::map<std::string, std::string> written;
  // The pages are handed to a callback that stores them in a map, so nothing is written to disk.
  // Returning true reports a successful write.
  ASSERT_TRUE(writeRegisterPages(classRegister, "scuola", "18/12/2026", "out/registro.html",
                                 [&](const std::string& name, const std::string& html) {
                                   written[name] = html;
                                   return true;
                                 }));
  std::vector<std::string> names;
  for (const auto& [name, html] : written) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"out/registro-a.html", "out/registro-altri.html",
                                             "out/registro-b.html", "out/registro-c.html",
                                             "out/registro-e.html", "out/registro.html"}));
  const std::string& index = written["out/registro.html"];
  // The link has no "out/" in front: the pages lie beside each other and refer to each other by
  // file name alone.
  EXPECT_NE(index.find("<a href=\"registro-a.html\">A</a> (107)"), std::string::npos);
  EXPECT_NE(index.find("<a href=\"registro-e.html\">E</a> (1)"), std::string::npos);
  EXPECT_EQ(occurrences(index, "<section"), 0u);
  std::size_t sections = 0;
  for (const auto& [name, html] : written) sections += occurrences(html, "<section class=\"alunno\"");
  EXPECT_EQ(sections, 320u);  // each pupil once; the unreadable ones are lines of a table
  EXPECT_NE(written["out/registro-e.html"].find("<td>Élia</td>"), std::string::npos);
  // A failed write stops at once.
  int calls = 0;
  // The callback accepts two pages and refuses the third. Exactly three calls show that nothing
  // more is attempted and that the failure reaches the caller.
  EXPECT_FALSE(writeRegisterPages(classRegister, "scuola", "18/12/2026", "registro.html",
                                  [&](const std::string&, const std::string&) { return ++calls > 2 ? false : true; }));
  EXPECT_EQ(calls, 3);
  // A class of a few hundred stays one page.
  classRegister.pupils.resize(kMostPupilsOnOnePage);
  written.clear();
  ASSERT_TRUE(writeRegisterPages(classRegister, "scuola", "18/12/2026", "registro.html",
                                 [&](const std::string& name, const std::string& html) {
                                   written[name] = html;
                                   return true;
                                 }));
  EXPECT_EQ(written.size(), 1u);
}

TEST(ClassRegister, ACertificateForEachPupilWhoPractised) {
  ClassRegister classRegister = buildClassRegister(kClass, kTerm);
  std::string page = certificatesPage(classRegister, "3B", "18/12/2026");
  EXPECT_EQ(occurrences(page, "<section class=\"attestato\">"), 19u);  // not the unreadable, not those not started
  std::size_t giulia = page.find("<p class=\"nome\">Giulia Greco</p>");
  ASSERT_NE(giulia, std::string::npos);
  // Cuts out one certificate, from the name to the end of its section, so that another pupil's
  // text cannot satisfy the checks.
  std::string hers = page.substr(giulia, page.find("</section>", giulia) - giulia);
  EXPECT_NE(hers.find("sulla tastiera italiana, dal 14/09/2026 al 18/12/2026, con "), std::string::npos) << hers;
  EXPECT_NE(hers.find("Lezione raggiunta: 11 di 28."), std::string::npos);
  EXPECT_NE(hers.find("Ha raggiunto l'obiettivo della classe"), std::string::npos);
  EXPECT_NE(page.find("break-before: page"), std::string::npos);
}

// Speeds repeated: {count, speed} after each other.
std::vector<int> withRuns(const std::vector<std::pair<int, int>>& runs) {
  // The pairs {2, 10}, {1, 20} give 10, 10, 20.
  std::vector<int> speeds;
  for (auto [count, speed] : runs) speeds.insert(speeds.end(), count, speed);
  return speeds;
}

TEST(ClassRegister, InvalidResultsAndTrendFollowTheHistory) {
  std::string archive;
  for (int i = 0; i < 10; ++i) archive += "0,\"        \",0,0\r\n";
  archive += "2\r\n0\r\n4\r\n0\r\n1\r\n1\r\n1\r\n";
  auto entry = [](int speed, bool valid, std::string date) {
    HistoryEntry line;
    line.date = std::move(date);
    line.time = "10:00:00";
    line.lesson = 4;
    line.length = 20;
    line.seconds = 30;
    line.speed = speed;
    line.valid = valid;
    return encodeHistoryLine(line);
  };
  // The trend compares the latest results with as many just before them, at least three on each
  // side: five results are too few and six are enough. With seven, the oldest is left out, so 90
  // against 100 gives -10%.
  struct Case {
    std::vector<int> speeds;
    Trend trend;
    std::string text;
  } cases[] = {
      {{100, 100, 100, 100, 100}, Trend::unknown, "—"},
      {{100, 100, 100, 100, 100, 100}, Trend::steady, "stabile (0%)"},
      {{100, 100, 100, 130, 130, 130}, Trend::rising, "in crescita (+30%)"},
      {{100, 100, 100, 100, 90, 90, 90}, Trend::falling, "in calo (-10%)"},
      {{104, 104, 104, 100, 100, 100}, Trend::steady, "stabile (-4%)"},
      // At most the last 100 against the 100 before: the first 50 do not count.
      {withRuns({{50, 10}, {100, 100}, {100, 120}}), Trend::rising, "in crescita (+20%)"},
  };
  for (const Case& c : cases) {
    std::string history;
    for (int speed : c.speeds) history += entry(speed, true, "01/12/2026");
    // Two results that must not count, one for its impossible speed and one for its mark. They are
    // dated later than the rest, so a wrongly counted one would show in the last day as well as in
    // the trend.
    history += entry(5000, true, "02/12/2026") + entry(300, false, "03/12/2026");
    PupilSummary pupil = summarizePupil("Zeno.rec", archive, history);
    EXPECT_EQ(pupil.trend, c.trend);
    EXPECT_EQ(trendText(pupil), c.text);
    EXPECT_EQ(pupil.exercises, static_cast<int>(c.speeds.size()));
    EXPECT_EQ(pupil.invalidResults, 2);
    EXPECT_EQ(pupil.lastDay, "01/12/2026");  // the days of invalid results do not count
    // Each counted result lasts 30 seconds.
    EXPECT_DOUBLE_EQ(pupil.minutes, 0.5 * static_cast<double>(c.speeds.size()));
  }
}

TEST(ClassRegister, TwoHundredPupilsAreAllListedInItalianOrder) {
  UniqueFolder folder;
  std::string archive;
  for (int i = 0; i < 10; ++i) archive += "0,\"        \",0,0\r\n";
  archive += "2\r\n0\r\n3\r\n0\r\n1\r\n1\r\n1\r\n";
  for (int i = 0; i < 200; ++i) {
    std::string name = (i % 2 ? "alunno" : "ALUNNO") + std::to_string(1000 + i);
    // Eight characters of the name and the running number keep the 200 file names distinct.
    // Capitals and small letters alternate, so a comparison by bytes would put all the capitals
    // first.
    std::ofstream(folder / (name.substr(0, 8) + std::to_string(i) + ".rec"), std::ios::binary) << archive;
  }
  // A damaged archive must still be listed, and its name puts it last.
  std::ofstream(folder / "zz.rec", std::ios::binary) << "rotto";
  ClassRegister result = buildClassRegister(folder);
  ASSERT_EQ(result.pupils.size(), 201u);
  // Comparing neighbours is enough to prove the whole order, and it also fails if two names tie.
  for (std::size_t i = 0; i + 1 < result.pupils.size(); ++i)
    EXPECT_TRUE(comesBefore(result.pupils[i].name, result.pupils[i + 1].name));
  EXPECT_EQ(result.pupils.back().name, "zz");
  EXPECT_FALSE(result.pupils.back().problems.empty());
  EXPECT_EQ(result.pupils.front().lesson, 3);
}

TEST(ClassRegister, ALinkNamedLikeAnArchiveIsNotFollowed) {
  UniqueFolder folder;
  std::ofstream(folder / "vero.rec", std::ios::binary) << "";
  std::ofstream(folder / ".vero.rec.lck", std::ios::binary) << "";  // a session's lock
  // Both links lead to a file outside the folder. The one ending in .rec must not become a pupil,
  // and the one ending in .sto must not be read as vero's history.
  std::filesystem::create_symlink("/etc/passwd", folder / "altrove.rec");
  std::filesystem::create_symlink("/etc/passwd", folder / "vero.sto");
  ClassRegister result = buildClassRegister(folder);
  ASSERT_EQ(result.pupils.size(), 1u);
  EXPECT_EQ(result.pupils[0].fileName, "vero.rec");
  // The only problem is the empty archive: the linked history adds none, neither unreadable lines
  // nor a warning.
  EXPECT_EQ(result.pupils[0].problems, std::vector<std::string>{"l'archivio è vuoto"});
}

TEST(ClassRegister, ItalianOrderSetsCaseAndAccentsAside) {
  EXPECT_TRUE(comesBefore("anna", "Bruno"));
  EXPECT_TRUE(comesBefore("bruno", "Carla"));
  EXPECT_TRUE(comesBefore("Davide", "Élia"));
  EXPECT_TRUE(comesBefore("Élia", "Franco"));
  // Decided at the sixth letter, where e comes before ò read as o.
  EXPECT_TRUE(comesBefore("Nicoletta", "Nicolò"));
  // Names that differ only in case still have an order, and exactly one of the two comes first;
  // calling them equal would leave their places to chance.
  EXPECT_NE(comesBefore("Luca", "luca"), comesBefore("luca", "Luca"));
}

}  // namespace
}  // namespace quarvento

namespace quarvento {
namespace {

// A class of two at lesson 6: Dario works in the DSA mode (his .dsa file says so), with an
// old timed result and later ones of the mode; Piera is timed, but once typed in the mode,
// faster than ever. Neither shows a speed that had no clock; Dario shows none at all.
struct TwoPupils {
  // Writes the files first and builds the register last, since the register is a reading of the
  // folder at that moment.
  TwoPupils() {
    std::string archive;
    archive += "250,\"01/10/2026\",0,4\r\n";  // Dario's old timed best, in his table
    for (int i = 0; i < 9; ++i) archive += "0,\"        \",0,0\r\n";
    archive += "1\r\n1\r\n6\r\n0\r\n0\r\n0\r\n0\r\n";  // lesson 6
    std::ofstream(folder / "Dario.rec", std::ios::binary) << archive;
    // replace changes the string in place, turning 250 into 100 in the first row, so it has to
    // come after Dario's archive has been written.
    std::ofstream(folder / "Piera.rec", std::ios::binary) << archive.replace(0, 3, "100");
    std::ofstream(folder / "Dario.dsa", std::ios::binary) << "DSA;1\r\n";
    std::ofstream(folder / "Piera.dsa", std::ios::binary) << "DSA;0\r\n";  // turned off
    std::string dario = line("01/10/2026", 250, 30, 0, false, "Dario");
    // Six phrases of the mode, the recent three more accurate: 30 right of 40, then of 32.
    for (int i = 0; i < 6; ++i) dario += line("1" + std::to_string(i) + "/12/2026", 310, 30, i < 3 ? 10 : 2, true, "Dario");
    std::ofstream(folder / "Dario.sto", std::ios::binary) << dario;
    std::string piera = line("10/12/2026", 120, 30, 1, false, "Piera") + line("11/12/2026", 400, 30, 0, true, "Piera");
    std::ofstream(folder / "Piera.sto", std::ios::binary) << piera;
    // The speed asked for, 300, is above both timed results, 250 and 120, so neither pupil could
    // reach the goal by a timed result.
    std::ofstream(folder / "obiettivo.txt", std::ios::binary) << "lezione: 6\nvelocità: 300\nentro: 31/12/2026\n";
    classRegister = buildClassRegister(folder, {.from = std::nullopt, .to = dayNumber("20/12/2026")});
  }
  static std::string line(std::string date, int speed, int length, int errors, bool dsa, std::string name) {
    // The phrase is the letter a repeated to the wanted length, and no wrong keys are listed even
    // where errors are counted, so the weak keys stay empty.
    HistoryEntry entry{.date = std::move(date), .time = "10:00:00", .lesson = 6, .length = length, .seconds = 10,
                       .speed = speed, .errors = errors, .pupilName = std::move(name), .wrongKeys = {},
                       .phrase = std::string(static_cast<std::size_t>(length), 'a'), .dsa = dsa};
    return encodeHistoryLine(entry);
  }
  // Declared before the register so that it exists when the constructor body writes into it.
  UniqueFolder folder;
  ClassRegister classRegister;
};

TEST(ClassRegister, ADsaPupilIsShownByAccuracyWithNoSpeedBesideATimedOne) {
  TwoPupils two;
  const PupilSummary& dario = pupilNamed(two.classRegister, "Dario");
  const PupilSummary& piera = pupilNamed(two.classRegister, "Piera");
  EXPECT_TRUE(dario.dsa);
  EXPECT_FALSE(piera.dsa);
  // Dario has a timed 250 both in his table and in his history, yet no best is given, because his
  // mode and not the single result decides this.
  EXPECT_FALSE(dario.best);
  ASSERT_TRUE(piera.best);
  EXPECT_EQ(piera.best->speed, 120) << "the phrase of the mode had no clock";
  // The goal's speed is not asked of a result of the mode.
  EXPECT_EQ(dario.goal, GoalState::reached);
  EXPECT_EQ(piera.goal, GoalState::reached);
  // That phrase reached 250 and not 300, so for a pupil in the mode the lesson alone decides, even
  // for results typed earlier with a clock.
  EXPECT_EQ(dario.goalReachedOn, dayNumber("01/10/2026")) << "his timed phrase at lesson 6";
  EXPECT_EQ(piera.goalReachedOn, dayNumber("11/12/2026"));

  // The terminal: DSA in the speed's place, the trend of the accuracy in points.
  std::string text = registerText(two.classRegister, "3C");
  std::vector<std::string> lines = linesOf(text);
  // Takes the first line that starts with the name. The lines with reasons and notes are indented,
  // so they cannot be mistaken for a pupil's row.
  auto rowOf = [&](std::string_view name) {
    for (const std::string& row : lines)
      if (row.starts_with(name)) return row;
    return std::string();
  };
  EXPECT_EQ(rowOf("Dario"), "Dario               6  DSA   —  85%   0,1 15/12/26 +19pt sì    —");
  EXPECT_EQ(rowOf("Piera"), "Piera               6  120   1  98%   0,0 11/12/26     — sì    —");

  // The sheet: "modalità DSA" where the speed would be, nothing of the speed beside it.
  std::vector<std::string> sheet = linesOf(registerCsv(two.classRegister), "\r\n");
  std::map<std::string, std::vector<std::string>> rows;
  // Starts at 1 to leave out the heading. The byte order mark is not cut here, so it sticks to the
  // first heading, which is not looked up below.
  for (std::size_t i = 1; i < sheet.size(); ++i) rows[csvCells(sheet[i])[0]] = csvCells(sheet[i]);
  std::vector<std::string> headings = csvCells(sheet[0]);
  // The heading must exist: find would otherwise return the end, and the index would lie past the
  // last cell.
  auto cell = [&](const std::string& name, std::string_view heading) {
    return rows[name][static_cast<std::size_t>(std::find(headings.begin(), headings.end(), heading) - headings.begin())];
  };
  EXPECT_EQ(cell("Dario", "Migliore"), "modalità DSA");
  EXPECT_EQ(cell("Dario", "Errori"), "");
  EXPECT_EQ(cell("Dario", "Data"), "");
  // Seven phrases of 30 characters are 210 right keys, and the errors are 3 * 10 + 3 * 2 = 36.
  EXPECT_EQ(cell("Dario", "Precisione %"), "85,4");  // 210 right of 246
  EXPECT_EQ(cell("Dario", "Andamento"), "in crescita (precisione +19 punti)");
  EXPECT_EQ(cell("Piera", "Migliore"), "120");
  EXPECT_EQ(cell("Piera", "Andamento"), "");
  // Searches the whole row, so a speed cannot slip in through another column such as the notes or
  // the trend.
  for (const std::string& field : rows["Dario"])
    for (const char* speed : {"250", "310"}) EXPECT_EQ(field.find(speed), std::string::npos) << field;

  // The page: the section and its chart by accuracy for Dario, by speed for Piera.
  std::string page = registerPage(two.classRegister, "3C", "20/12/2026");
  std::string darioSection = sectionOf(page, "Dario"), pieraSection = sectionOf(page, "Piera");
  EXPECT_NE(darioSection.find("modalità DSA: senza velocità, conta la precisione"), std::string::npos);
  EXPECT_NE(darioSection.find("aria-label=\"Precisione ed errori nel tempo\""), std::string::npos);
  EXPECT_NE(darioSection.find("— precisione (% di tasti giusti, scala a sinistra)"), std::string::npos);
  for (const char* never : {"battute al minuto", "velocità (", "250", "310"})
    EXPECT_EQ(darioSection.find(never), std::string::npos) << never;
  EXPECT_NE(pieraSection.find("migliore 120 battute al minuto con 1 errore (10/12/2026)"), std::string::npos);
  // Piera's speed line has a point for her timed day only.
  EXPECT_EQ(occurrences(pieraSection, "<circle "), 1u);
  // The cells run from the name through the reasons to follow, the lesson, the best, its errors
  // and its date. The last two are dashes because they belong to a best result that is not shown.
  const std::string darioCells = ">Dario</a></td><td>—</td><td class=\"numero\">6</td><td class=\"numero\">modalità "
                                 "DSA</td><td class=\"numero\">—</td><td class=\"numero\">—</td>";
  EXPECT_NE(page.find(darioCells), std::string::npos);
}

}  // namespace
}  // namespace quarvento
