#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    char c = row[i];
    if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
      cells.back() += '"';
      ++i;
    } else if (c == '"') {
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
    std::string pattern = (std::filesystem::temp_directory_path() / "registro-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp: " + pattern);
    path_ = pattern;
  }
  ~UniqueFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  UniqueFolder(const UniqueFolder&) = delete;
  UniqueFolder& operator=(const UniqueFolder&) = delete;
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::size_t occurrences(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(ClassRegister, TheTerminalTableHasEveryPupilByNameAndSaysWhatIsWrong) {
  std::string text = registerText(buildClassRegister(kFixture), "aula");
  std::vector<std::string> lines = linesOf(text);
  const std::vector<std::string> expected = {
      "Registro della classe - cartella aula - 7 alunni",
      "",
      "Alunno        Lezione  Migliore  Errori  Data        Esercizi  Minuti  Ultimo giorno  "
      "Andamento           Tasti deboli",
      "Anna Bianchi  5        132       2       10/12/2026  8         2,7     10/12/2026     "
      "in crescita (+16%)  e 3 su 24 (r)",
      "    ! storia: 1 riga illeggibile tralasciata",
      "bruno         2        80        4       01/12/2026  0         0,0     —              "
      "—                   —",
      "Carla         7        150       1       01/12/2026  1         0,1     01/12/2026     "
      "—                   —",
      "    ! 2 risultati non validi (frase incollata o velocità impossibile): non contati",
      "Élia          12       95        3       03/12/2026  2         0,8     03/12/2026     "
      "—                   è 4 su 6 (e)",
      "Guasto        —        —         —       —           0         0,0     —              "
      "—                   —",
      "    ! archivio danneggiato, riga 3: un numero atteso non c'è",
      "Vecchio       —        70        5       15/11/2026  0         0,0     —              "
      "—                   —",
      "    ! archivio di sole 10 righe (formato vecchio): la lezione non c'è",
      "Vuoto         —        —         —       —           0         0,0     —              "
      "—                   —",
      "    ! l'archivio è vuoto",
  };
  ASSERT_GE(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  EXPECT_NE(text.find("i risultati non validi non sono mai contati"), std::string::npos);
  EXPECT_NE(text.find("\nTasti deboli della classe: è 4 su 6 (e), e 3 su 24 (r)\n"), std::string::npos)
      << text;
}

// The register and the review read the same rule: the keys of a pupil's history as the
// weak-key analysis finds them are the ones the register shows.
TEST(ClassRegister, TheWeakKeysAreThoseOfTheAnalysisPerPupilAndForTheClass) {
  ClassRegister classRegister = buildClassRegister(kFixture);
  KeyRecord classKeys;
  for (const PupilSummary& pupil : classRegister.pupils) {
    std::filesystem::path history = kFixture / pupil.fileName;
    history.replace_extension(".sto");
    KeyRecord keys;
    if (std::filesystem::exists(history)) {
      std::ifstream in(history, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      keys.add(decodeHistory(bytes.str()).entries);
    }
    classKeys.add(keys);
    EXPECT_EQ(weakKeysText(pupil.weakKeys), weakKeysText(keys.weakKeys())) << pupil.name;
    EXPECT_EQ(registerCells(pupil).back(), weakKeysText(keys.weakKeys())) << pupil.name;
  }
  ASSERT_EQ(classRegister.weakKeys.size(), 2u);
  EXPECT_EQ(classRegister.weakKeys[0].key, '\x8A');  // è, 4 wrong in 6
  EXPECT_EQ(classRegister.weakKeys[0].pressedInstead[0].pressed, "e");
  EXPECT_EQ(weakKeysText(classRegister.weakKeys), weakKeysText(classKeys.weakKeys()));
  // Anna's a went wrong twice in 32 places and her space once: slips, not weak keys.
  const PupilSummary& anna = classRegister.pupils[0];
  EXPECT_EQ(anna.keys.figuresOf('a').wrong, 2);
  EXPECT_EQ(anna.keys.figuresOf('a').expected, 32);
  ASSERT_EQ(anna.weakKeys.size(), 1u);
  EXPECT_EQ(anna.weakKeys[0].key, 'e');
  std::string page = registerPage(classRegister, "aula", "23/12/2026");
  EXPECT_NE(page.find("Tasti deboli della classe: è 4 su 6 (e), e 3 su 24 (r)"), std::string::npos);
}

TEST(ClassRegister, AFolderWithoutArchivesOrThatCannotBeReadSaysSo) {
  UniqueFolder empty;
  EXPECT_EQ(registerText(buildClassRegister(empty), "vuota"),
            "Registro della classe - cartella vuota - 0 alunni\n\n"
            "Nessun archivio di alunni (.rec) in questa cartella.\n");
  try {
    buildClassRegister(empty / "non-c-è");
    ADD_FAILURE() << "a missing folder was read";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("non esiste"), std::string::npos) << failure.what();
  }
}

TEST(ClassRegister, TheSheetOpensWithSemicolonsDecimalCommasAndAccents) {
  std::string sheet = registerCsv(buildClassRegister(kFixture));
  ASSERT_TRUE(sheet.starts_with("\xEF\xBB\xBF"));
  std::vector<std::string> rows = linesOf(sheet.substr(3), "\r\n");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(csvCells(rows[0]),
            (std::vector<std::string>{"Alunno", "Lezione", "Migliore", "Errori", "Data", "Esercizi",
                                      "Minuti", "Ultimo giorno", "Andamento",
                                      "Tasti deboli", "Risultati non validi", "Note",
                                      "File"}));
  EXPECT_EQ(csvCells(rows[1]),
            (std::vector<std::string>{"Anna Bianchi", "5", "132", "2", "10/12/2026", "8", "2,7",
                                      "10/12/2026", "in crescita (+16%)", "e 3 su 24 (r)", "0",
                                      "storia: 1 riga illeggibile tralasciata", "Anna Bia.rec"}));
  std::vector<std::string> carla = csvCells(rows[3]);
  EXPECT_EQ(carla[2], "150");  // the pasted 3000 of the table is not the best
  EXPECT_EQ(carla[10], "2");
  std::vector<std::string> elia = csvCells(rows[4]);
  EXPECT_EQ(elia[0], "Élia");
  EXPECT_EQ(elia[12], "Élia.rec");
  std::vector<std::string> broken = csvCells(rows[5]);
  EXPECT_EQ(broken[1], "");  // no lesson: an empty cell, not a dash to sum
  EXPECT_EQ(broken[11], "archivio danneggiato, riga 3: un numero atteso non c'è");
  for (const std::string& row : rows) EXPECT_EQ(csvCells(row).size(), 13u) << row;
}

TEST(ClassRegister, TheSheetQuotesCellsThatHoldSeparatorsOrQuotes) {
  UniqueFolder folder;
  std::ofstream(folder / "a;b.rec", std::ios::binary) << "";
  std::ofstream(folder / "c\"d.rec", std::ios::binary) << "";
  std::ofstream(folder / ".rec", std::ios::binary) << "";  // a pupil who typed no name
  std::string sheet = registerCsv(buildClassRegister(folder));
  std::vector<std::string> rows = linesOf(sheet.substr(3), "\r\n");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(csvCells(rows[1])[0], "(senza nome)");
  EXPECT_EQ(csvCells(rows[1])[12], ".rec");
  EXPECT_TRUE(rows[2].starts_with("\"a;b\";")) << rows[2];
  EXPECT_EQ(csvCells(rows[2])[0], "a;b");
  EXPECT_EQ(csvCells(rows[3])[0], "c\"d");
  EXPECT_EQ(csvCells(rows[3]).size(), 13u);
}

TEST(ClassRegister, TheSheetShowsNamesThatLookLikeFormulasAsText) {
  UniqueFolder folder;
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
    std::size_t start = sheet.find("\r\n" + c.rowStart);
    ASSERT_NE(start, std::string::npos) << c.name;
    std::size_t end = sheet.find(c.rowEnd + "\r\n", start);
    EXPECT_NE(end, std::string::npos) << c.name;
    EXPECT_EQ(sheet.find("\r\n", start + 2), end + c.rowEnd.size()) << c.name;
  }
}

TEST(ClassRegister, ThePageHoldsTheTableAChartAndAKeyboardPerPupilAndNothingOutside) {
  std::string page = registerPage(buildClassRegister(kFixture), "aula", "23/12/2026");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"it\">"));
  EXPECT_EQ(occurrences(page, "<section class=\"alunno\""), 7u);
  EXPECT_EQ(occurrences(page, "<svg "), 14u);
  for (std::string name : {"Anna Bianchi", "bruno", "Carla", "Élia", "Guasto", "Vecchio", "Vuoto"})
    EXPECT_NE(page.find("<h2>" + name + "</h2>"), std::string::npos) << name;
  EXPECT_NE(page.find("archivio danneggiato, riga 3: un numero atteso non c&#39;è"), std::string::npos);
  EXPECT_NE(page.find("Nessun esercizio valido nella storia"), std::string::npos);
  // Printing: one pupil a page on A4.
  EXPECT_NE(page.find("@page { size: A4;"), std::string::npos);
  EXPECT_NE(page.find("break-before: page"), std::string::npos);
  // Self-contained: no script, no other file, no address but the SVG namespace.
  for (std::string_view outside : {"<script", "<link", "<img", "<iframe", "src=", "url(", "@import"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  EXPECT_EQ(occurrences(page, "http"), occurrences(page, "xmlns=\"http://www.w3.org/2000/svg\""));

  // Élia's section: the è key is one of the marked ones, with its count.
  std::string elia = page.substr(page.find("<h2>Élia</h2>"));
  elia = elia.substr(0, elia.find("</section>"));
  std::size_t key = elia.find(">è</text>");
  ASSERT_NE(key, std::string::npos);
  std::string keyGroup = elia.substr(elia.rfind("<g>", key), elia.find("</g>", key) - elia.rfind("<g>", key));
  EXPECT_NE(keyGroup.find("fill=\"#e53935\""), std::string::npos) << keyGroup;
  EXPECT_NE(keyGroup.find(">4</text>"), std::string::npos) << keyGroup;
  // Anna's chart: one point per day of practice, the three days in order.
  std::string anna = page.substr(page.find("<h2>Anna Bianchi</h2>"));
  anna = anna.substr(0, anna.find("</section>"));
  EXPECT_EQ(occurrences(anna, "<circle "), 3u);
  EXPECT_LT(anna.find(">08/12/2026<"), anna.find(">10/12/2026<"));
}

TEST(ClassRegister, NamesFromOutsideAreShownAsTextNeverAsMarkup) {
  UniqueFolder folder;
  std::ofstream(folder / "<b>x&y.rec", std::ios::binary) << "";
  std::string page = registerPage(buildClassRegister(folder), "<i>", "23/12/2026");
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("<h2>&lt;b&gt;x&amp;y</h2>"), std::string::npos);
}

// Speeds repeated: {count, speed} after each other.
std::vector<int> withRuns(const std::vector<std::pair<int, int>>& runs) {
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
    history += entry(5000, true, "02/12/2026") + entry(300, false, "03/12/2026");
    PupilSummary pupil = summarizePupil("Zeno.rec", archive, history);
    EXPECT_EQ(pupil.trend, c.trend);
    EXPECT_EQ(trendText(pupil), c.text);
    EXPECT_EQ(pupil.exercises, static_cast<int>(c.speeds.size()));
    EXPECT_EQ(pupil.invalidResults, 2);
    EXPECT_EQ(pupil.lastDay, "01/12/2026");  // the days of invalid results do not count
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
    std::ofstream(folder / (name.substr(0, 8) + std::to_string(i) + ".rec"), std::ios::binary) << archive;
  }
  std::ofstream(folder / "zz.rec", std::ios::binary) << "rotto";
  ClassRegister result = buildClassRegister(folder);
  ASSERT_EQ(result.pupils.size(), 201u);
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
  std::filesystem::create_symlink("/etc/passwd", folder / "altrove.rec");
  std::filesystem::create_symlink("/etc/passwd", folder / "vero.sto");
  ClassRegister result = buildClassRegister(folder);
  ASSERT_EQ(result.pupils.size(), 1u);
  EXPECT_EQ(result.pupils[0].fileName, "vero.rec");
  EXPECT_EQ(result.pupils[0].problems, std::vector<std::string>{"l'archivio è vuoto"});
}

TEST(ClassRegister, ItalianOrderSetsCaseAndAccentsAside) {
  EXPECT_TRUE(comesBefore("anna", "Bruno"));
  EXPECT_TRUE(comesBefore("bruno", "Carla"));
  EXPECT_TRUE(comesBefore("Davide", "Élia"));
  EXPECT_TRUE(comesBefore("Élia", "Franco"));
  EXPECT_TRUE(comesBefore("Nicoletta", "Nicolò"));
  EXPECT_NE(comesBefore("Luca", "luca"), comesBefore("luca", "Luca"));
}

}  // namespace
}  // namespace quarvento
