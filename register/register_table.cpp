#include "register/register_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace quarvento {
namespace {

constexpr std::string_view kNone = "—";
constexpr std::size_t kColumnGap = 2;
std::string legend() {
  return "Migliore: battute al minuto del risultato migliore, con i suoi errori e la sua data.\n"
    "Esercizi e minuti vengono dalla storia dell'alunno; l'andamento confronta le velocità\n"
    "recenti con quelle di prima; i risultati non validi non sono mai contati.\n"
    "Tasti deboli: sbagliati almeno " + std::to_string(kFewestWrong) + " volte su almeno " +
    std::to_string(kFewestExpected) + ", i primi quelli sbagliati più spesso\n"
    "in proporzione; tra parentesi il tasto battuto più spesso al loro posto.";
}

std::size_t displayWidth(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width) {
  std::size_t shown = displayWidth(text);
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

std::string wholeText(double value) { return std::to_string(static_cast<long>(std::lround(value))); }

// A cell that a spreadsheet would run as a formula (a pupil named =1+1, +39 Ugo or @Pia)
// starts with an apostrophe, so that it is shown as the text it is.
bool startsLikeFormula(const std::string& text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// Quoted when a separator, a quote, a line end or an edge blank would change the cell; a
// comma too, so that a sheet that also splits at commas keeps 2,7 and "e 3, a 2" whole.
std::string csvField(const std::string& text) {
  bool formula = startsLikeFormula(text);
  bool plain = !formula && text.find_first_of(";,\"\r\n") == std::string::npos &&
               (text.empty() || (text.front() != ' ' && text.back() != ' '));
  if (plain) return text;
  std::string quoted = formula ? "\"'" : "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::vector<std::string> notesFor(const PupilSummary& pupil) {
  std::vector<std::string> notes = pupil.problems;
  if (pupil.invalidResults > 0)
    notes.push_back(std::to_string(pupil.invalidResults) +
                    (pupil.invalidResults == 1 ? " risultato non valido" : " risultati non validi") +
                    " (frase incollata o velocità impossibile): non contat" +
                    (pupil.invalidResults == 1 ? "o" : "i"));
  return notes;
}

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += between;
    text += part;
  }
  return text;
}

}  // namespace

std::string decimalText(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string result = text;
  std::replace(result.begin(), result.end(), '.', ',');
  return result;
}

std::string trendText(const PupilSummary& pupil) {
  if (pupil.trend == Trend::unknown) return std::string(kNone);
  long percent = std::lround(pupil.trendPercent);
  std::string figure = (percent > 0 ? "+" : "") + std::to_string(percent) + "%";
  switch (pupil.trend) {
    case Trend::rising: return "in crescita (" + figure + ")";
    case Trend::falling: return "in calo (" + figure + ")";
    default: return "stabile (" + figure + ")";
  }
}

std::string weakKeysText(const std::vector<KeyFigures>& weakKeys, std::size_t most) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < weakKeys.size() && i < most; ++i) {
    const KeyFigures& key = weakKeys[i];
    std::string text = keyName(key.key) + " " + std::to_string(key.wrong) + " su " +
                       std::to_string(key.expected);
    if (!key.pressedInstead.empty()) text += " (" + pressedKeyName(key.pressedInstead[0].pressed) + ")";
    keys.push_back(text);
  }
  return keys.empty() ? std::string(kNone) : joined(keys, ", ");
}

std::vector<std::string> registerHeadings() {
  return {"Alunno",  "Lezione", "Migliore", "Errori", "Data",      "Esercizi",
          "Minuti",  "Ultimo giorno", "Andamento",          "Tasti deboli"};
}

std::vector<std::string> registerCells(const PupilSummary& pupil) {
  std::string none(kNone);
  return {pupil.name,
          pupil.lesson ? std::to_string(*pupil.lesson) : none,
          pupil.best ? wholeText(pupil.best->speed) : none,
          pupil.best ? wholeText(pupil.best->errors) : none,
          pupil.best ? pupil.best->date : none,
          std::to_string(pupil.exercises),
          decimalText(pupil.minutes, 1),
          pupil.lastDay.empty() ? none : pupil.lastDay,
          trendText(pupil),
          weakKeysText(pupil.weakKeys)};
}

std::string registerText(const ClassRegister& classRegister, const std::string& folderName) {
  std::vector<std::vector<std::string>> rows{registerHeadings()};
  for (const PupilSummary& pupil : classRegister.pupils) rows.push_back(registerCells(pupil));
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], displayWidth(row[i]));
  std::size_t count = classRegister.pupils.size();
  std::string text = "Registro della classe - cartella " + folderName + " - " +
                     std::to_string(count) + (count == 1 ? " alunno" : " alunni") + "\n\n";
  if (count == 0) return text + "Nessun archivio di alunni (.rec) in questa cartella.\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::string line;
    for (std::size_t i = 0; i < rows[r].size(); ++i)
      line += i + 1 < rows[r].size() ? padded(rows[r][i], widths[i] + kColumnGap) : rows[r][i];
    text += line + "\n";
    if (r > 0)
      for (const std::string& note : notesFor(classRegister.pupils[r - 1])) text += "    ! " + note + "\n";
  }
  return text + "\nTasti deboli della classe: " + weakKeysText(classRegister.weakKeys, 5) + "\n\n" +
         legend() + "\n";
}

std::string registerCsv(const ClassRegister& classRegister) {
  std::vector<std::string> headings = registerHeadings();
  headings.push_back("Risultati non validi");
  headings.push_back("Note");
  headings.push_back("File");
  std::string sheet = "\xEF\xBB\xBF";
  auto addRow = [&sheet](const std::vector<std::string>& cells) {
    std::vector<std::string> fields;
    for (const std::string& cell : cells) fields.push_back(csvField(cell));
    sheet += joined(fields, ";") + "\r\n";
  };
  addRow(headings);
  for (const PupilSummary& pupil : classRegister.pupils) {
    std::vector<std::string> cells = registerCells(pupil);
    for (std::string& cell : cells)
      if (cell == kNone) cell.clear();  // an empty cell counts as nothing in a sum
    cells.push_back(std::to_string(pupil.invalidResults));
    cells.push_back(joined(pupil.problems, "; "));
    cells.push_back(pupil.fileName);
    addRow(cells);
  }
  return sheet;
}

}  // namespace quarvento
