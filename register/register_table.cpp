/*
 * Turns a class register, its figures already worked out, into Italian text in two shapes: lines
 * for a terminal and a semicolon-separated sheet. Both start from a PupilSummary: compactLines
 * makes the narrow rows that registerLines gathers under a heading, and registerCells makes the
 * full cells that registerCsv quotes and joins. Figures are only rounded and worded here, and no
 * function keeps state between calls. A missing value travels as the kNone dash, which the
 * terminal shows and the sheet empties. Widths are counted in characters and not in bytes, since
 * the texts are UTF-8.
 */
#include "register/register_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "keys/named_keys.h"
#include "text/number_text.h"

namespace quarvento {
namespace {

// One column wide but three bytes long in UTF-8, so code that lines up cells must measure it with
// displayWidth. registerCsv finds the cells to empty by comparing them with this exact text.
constexpr std::string_view kNone = "—";
// In the speed's place for a pupil of the DSA mode: no speed is shown, and the sheet's
// column of speeds, sorted, leaves such a pupil out of the ranking.
constexpr std::string_view kDsaMark = "DSA";
// The longer wording for registerCells, whose column has no fixed width; the terminal's has room
// for four characters.
constexpr std::string_view kDsaBest = "modalità DSA";

// Counts the bytes that start a UTF-8 character: continuation bytes have the form 10xxxxxx and are
// passed over. "però" is five bytes and gives 4. Each code point counts as one column, which holds
// for accented Italian letters written as one code point.
std::size_t displayWidth(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// At most `width` columns: a longer text is cut and ends with "…".
std::string fitted(const std::string& text, std::size_t width) {
  if (displayWidth(text) <= width) return text;
  std::string out;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // Stops at the first byte of the character that would fill the last column, so no character is
    // cut in half and one column is left for the "…". With width 4, "Marco" stops at the c and
    // becomes "Mar…".
    if (starts && ++shown == width) break;
    out += text[i];
  }
  return out + "…";
}

std::string padded(const std::string& text, std::size_t width, bool right = false) {
  std::string shown = fitted(text, width);
  // The subtraction is unsigned and would wrap round to a huge count if the text were wider than
  // the column; fitted has just made sure that it is not.
  std::string blanks(width - displayWidth(shown), ' ');
  return right ? blanks + shown : shown + blanks;
}

// Halves round away from zero: 187.5 is shown as 188.
std::string wholeText(double value) { return std::to_string(static_cast<long>(std::lround(value))); }

// A cell that a spreadsheet would run as a formula (a pupil named =1+1, +39 Ugo or @Pia)
// starts with an apostrophe, so that it is shown as the text it is.
bool startsLikeFormula(const std::string& text) {
  // Only the first byte counts. The kNone dash is not the ASCII minus, so it does not match.
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// Quoted when a separator, a quote, a line end or an edge blank would change the cell; a
// comma too, so that a sheet that also splits at commas keeps 2,7 and "e 3, a 2" whole.
std::string csvField(const std::string& text) {
  bool formula = startsLikeFormula(text);
  bool plain = !formula && text.find_first_of(";,\"\r\n") == std::string::npos &&
               (text.empty() || (text.front() != ' ' && text.back() != ' '));
  if (plain) return text;
  // The apostrophe goes inside the quotes, where it is part of the cell: =1+1 becomes "'=1+1". A
  // formula-like text is therefore quoted even when it holds no separator.
  std::string quoted = formula ? "\"'" : "\"";
  for (char c : text) {
    // Inside a quoted cell a quote is written twice; a single one would end the cell early.
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += between;
    text += part;
  }
  return text;
}

std::string plural(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Words to lines of at most `width` columns.
std::vector<std::string> wrapped(const std::string& text, std::size_t width, const std::string& indent = "") {
  // Splits at blanks only. A word wider than the limit is not broken: it gets a line of its own
  // that runs over the width.
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    // For the last word find returns npos, which min turns into the end of the text; start then
    // passes the size and the loop ends.
    std::size_t end = std::min(text.find(' ', start), text.size());
    std::string word = text.substr(start, end - start);
    start = end + 1;
    // The 1 is the blank that would go before the word. Example with width 10: "Tasti" (5) and
    // "della" (5) need 11, so "della" starts a new line.
    if (!line.empty() && displayWidth(line) + 1 + displayWidth(word) > width) {
      lines.push_back(line);
      // Only the lines after the first take the indent, and it counts towards their width.
      line = indent;
    }
    // A line that holds just the indent has no word yet, so the first word follows it without a
    // further blank.
    line += (line.empty() || line == indent ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The compact columns of the terminal: 79 columns with the weak keys.
struct Column {
  std::string_view heading;
  std::size_t width;
  bool right;
};
// The order here is the order of the cells built in compactLines, and compactRow matches the two
// by position: a column added, moved or removed must change in both places. Figures are aligned
// right, words left.
constexpr Column kColumns[] = {
    {"Alunno", 17, false}, {"Lez", 3, true},    {"Vel", 4, true},     {"Err", 3, true},
    {"Prec", 4, true},     {"Min/s", 5, true},  {"Ultimo", 8, false}, {"Andam", 5, true},
    {"Obiet", 5, false},   {"Tasti deboli", 13, false},
};

// Keeps "12/12/" and the last two digits, so 12/12/2026 becomes 12/12/26, the eight columns of
// "Ultimo". A text of another length is returned as it is.
std::string shortDate(const std::string& date) {  // dd/mm/yy
  return date.size() == 10 ? date.substr(0, 6) + date.substr(8, 2) : date;
}

// The sign is chosen after rounding, so 0.4 and -0.4 both give "0%" and 12.3 gives "+12%". A
// negative number brings its own minus.
std::string signedPercent(double value) {
  long percent = std::lround(value);
  return (percent > 0 ? "+" : "") + std::to_string(percent) + "%";
}

// A DSA pupil's trend, in points of accuracy: "+4pt" in the terminal's narrow column.
std::string signedPoints(double value, std::string_view unit) {
  long points = std::lround(value);
  return (points > 0 ? "+" : "") + std::to_string(points) + std::string(unit);
}

// trendPercent has two meanings: points of accuracy for a DSA pupil, a percentage of speed for the
// others. The unit must follow pupil.dsa here as in trendText.
std::string shortTrend(const PupilSummary& pupil) {
  if (pupil.trend == Trend::unknown) return std::string(kNone);
  return pupil.dsa ? signedPoints(pupil.trendPercent, "pt") : signedPercent(pupil.trendPercent);
}

// The goal in at most five columns, the width of "Obiet"; goalText has the full wording and the
// dates. An empty optional, a pupil to whom no goal applies, gives the dash.
std::string shortGoal(const PupilSummary& pupil) {
  if (!pupil.goal) return std::string(kNone);
  switch (*pupil.goal) {
    case GoalState::reached: return "sì";
    case GoalState::late: return "tardi";
    case GoalState::notYet: return "no";
    case GoalState::missed: return "scad.";
  }
  return std::string(kNone);
}

// Takes the first three keys in the order they come in, without sorting them again. compactRow
// still cuts the text if three names are too wide for the column.
std::string shortWeakKeys(const PupilSummary& pupil) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < pupil.weakKeys.size() && i < 3; ++i) keys.push_back(writtenKeyName(pupil.weakKeys[i].key));
  return keys.empty() ? std::string(kNone) : joined(keys, " ");
}

// Takes at most as many cells as kColumns has entries, since each cell's width is looked up by its
// position. The last cell is cut but not padded, and trailing blanks are dropped, so a row has no
// invisible tail.
std::string compactRow(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    bool last = i + 1 == cells.size();
    line += last ? fitted(cells[i], kColumns[i].width) : padded(cells[i], kColumns[i].width, kColumns[i].right) + " ";
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string compactHeading() {
  std::vector<std::string> cells;
  for (const Column& column : kColumns) cells.emplace_back(column.heading);
  return compactRow(cells);
}

// One row for the pupil, followed by indented lines with the reasons to follow and the notes. A
// pupil not started or with an unreadable archive has no figures to show and returns early with a
// single line.
std::vector<std::string> compactLines(const PupilSummary& pupil) {
  std::string none(kNone);
  if (pupil.listing == Listing::notStarted)
    return {padded(pupil.name, kColumns[0].width) + " non ha ancora cominciato (nessun archivio)"};
  if (pupil.archiveUnreadable)
    return {fitted(padded(pupil.name, kColumns[0].width) + " " + joined(pupil.problems, "; "), kTerminalTableWidth)};
  // Cells in the order of kColumns. A DSA pupil has the mark in place of the speed, yet the errors
  // of the best result are still shown.
  std::vector<std::string> cells = {
      pupil.name,
      pupil.lesson ? std::to_string(*pupil.lesson) : none,
      pupil.dsa ? std::string(kDsaMark) : pupil.best ? wholeText(pupil.best->speed) : none,
      pupil.best ? wholeText(pupil.best->errors) : none,
      pupil.accuracyPercent ? wholeText(*pupil.accuracyPercent) + "%" : none,
      pupil.exercises > 0 ? decimalText(pupil.minutesAWeek, 1) : none,
      pupil.lastDay.empty() ? none : shortDate(pupil.lastDay),
      shortTrend(pupil),
      shortGoal(pupil),
      shortWeakKeys(pupil)};
  std::vector<std::string> lines{compactRow(cells)};
  // Wrapping at four columns less than the table leaves room for the four blanks put in front, so
  // 75 + 4 stays within 79. Continued lines go in two further, under the text after the arrow.
  if (!pupil.toFollow.empty())
    for (const std::string& line : wrapped("→ " + toFollowText(pupil), kTerminalTableWidth - 4, "  "))
      lines.push_back("    " + line);
  std::vector<std::string> notes = notesFor(pupil);
  if (!notes.empty())
    for (const std::string& line : wrapped("! " + joined(notes, "; "), kTerminalTableWidth - 4, "  "))
      lines.push_back("    " + line);
  return lines;
}

// Either end of the period may be open. With neither set the text is empty, and registerLines then
// leaves the period and its separator out of the title.
std::string periodText(const ClassRegister& classRegister) {
  const RegisterPeriod& period = classRegister.period;
  if (period.from && period.to) return "dal " + dateOfDay(*period.from) + " al " + dateOfDay(*period.to);
  if (period.from) return "dal " + dateOfDay(*period.from);
  if (period.to) return "fino al " + dateOfDay(*period.to);
  return {};
}

int countIf(const ClassRegister& classRegister, auto&& which) {
  return static_cast<int>(std::count_if(classRegister.pupils.begin(), classRegister.pupils.end(), which));
}

// Pupils who are on the class list but have not started are left out, so the title can give fewer
// pupils than the table has rows. An unreadable archive still counts.
std::string pupilsText(const ClassRegister& classRegister) {
  int archives = countIf(classRegister, [](const PupilSummary& p) { return p.listing != Listing::notStarted; });
  return plural(archives, "alunno", "alunni");
}

}  // namespace

// Only the decimal point is changed, so 2.7 to one decimal becomes "2,7". In the sheet csvField
// quotes such a cell because of its comma.
std::string decimalText(double value, int decimals) {
  std::string result = fixedText(value, decimals);
  std::replace(result.begin(), result.end(), '.', ',');
  return result;
}

// Singular or plural is chosen from the rounded count, so that number and word agree: 1.4 gives
// "con 1 errore", 0 gives "con 0 errori".
std::string withErrorsText(double errors) {
  long count = std::lround(errors);
  return "con " + std::to_string(count) + (count == 1 ? " errore" : " errori");
}

std::string trendText(const PupilSummary& pupil) {
  if (pupil.trend == Trend::unknown) return std::string(kNone);
  // "punto" is used when the points round to 1 in either direction: -1.2 gives "-1 punto", 1.6
  // gives "+2 punti".
  std::string figure = pupil.dsa ? "precisione " + signedPoints(pupil.trendPercent,
                                                                std::lround(std::abs(pupil.trendPercent)) == 1 ? " punto" : " punti")
                                 : signedPercent(pupil.trendPercent);
  // The word comes from the trend already decided, not from the sign of the figure: a small change
  // such as -3% can be "stabile".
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
    std::string text = writtenKeyName(key.key) + " " + std::to_string(key.wrong) + " su " +
                       std::to_string(key.expected);
    // The list of keys pressed instead may be empty, and then the brackets are left out. Its first
    // entry is taken as the most frequent one.
    if (!key.pressedInstead.empty()) text += " (" + writtenPressedKeyName(key.pressedInstead[0].pressed) + ")";
    keys.push_back(text);
  }
  return keys.empty() ? std::string(kNone) : joined(keys, ", ");
}

std::string classWeakKeysText(const std::vector<ClassWeakKey>& weakKeys, std::size_t most) {
  // Looking at the front alone is enough because the list comes with most pupils first. Counts of
  // 4, 2 and 1 give a threshold of 2 and drop the last key; counts of 1 and 1 keep both.
  int fewest = !weakKeys.empty() && weakKeys.front().pupils >= 2 ? 2 : 1;
  std::vector<std::string> keys;
  for (const ClassWeakKey& key : weakKeys)
    if (key.pupils >= fewest && keys.size() < most)
      keys.push_back(writtenKeyName(key.key) + ": debole per " + plural(key.pupils, "alunno", "alunni"));
  return keys.empty() ? std::string(kNone) : joined(keys, ", ");
}

std::string toFollowText(const PupilSummary& pupil) { return joined(pupil.toFollow, "; "); }

// The states reached and late read goalReachedOn without testing it, so whoever sets one of them
// must set the date too.
std::string goalText(const PupilSummary& pupil) {
  if (!pupil.goal) return std::string(kNone);
  switch (*pupil.goal) {
    case GoalState::reached: return "raggiunto il " + dateOfDay(*pupil.goalReachedOn);
    case GoalState::late: return "raggiunto dopo la scadenza (" + dateOfDay(*pupil.goalReachedOn) + ")";
    case GoalState::notYet: return "non ancora";
    case GoalState::missed: return "non raggiunto";
  }
  return std::string(kNone);
}

// Starts from a copy of the archive's problems, so the summary is left unchanged, and adds the
// rest after them.
std::vector<std::string> notesFor(const PupilSummary& pupil) {
  std::vector<std::string> notes = pupil.problems;
  if (pupil.invalidResults > 0)
    notes.push_back(plural(pupil.invalidResults, "risultato non valido", "risultati non validi") +
                    " (frase incollata o velocità impossibile): non contat" +
                    (pupil.invalidResults == 1 ? "o" : "i"));
  if (pupil.listing == Listing::notListed) notes.push_back("non è nell'elenco della classe");
  if (pupil.listing == Listing::notStarted) notes.push_back("nell'elenco, non ha ancora cominciato");
  return notes;
}

// The thresholds are written from the constants that the text explains, so changing a constant
// changes the legend too.
std::vector<std::string> legendLines() {
  return {
      "Da seguire: fermo da " + std::to_string(kIdleDaysToFollow) + " giorni o più, " +
          std::to_string(kLessonsBehindToFollow) +
          " lezioni o più dietro la classe (la lezione a metà della classe), o precisione "
          "scesa di " + std::to_string(static_cast<int>(kAccuracyDropToFollow)) + " punti o più.",
      "Lezione: la lezione a cui è l'alunno.",
      "Migliore: battute al minuto del risultato valido più veloce del periodo; Errori e Data "
      "sono di quel risultato.",
      "Precisione: tasti giusti su tutti i tasti battuti.",
      "Esercizi e Minuti: le frasi valide scritte e il loro tempo; Minuti a settimana sul "
      "periodo, dal primo giorno di pratica.",
      "Ultimo giorno: l'ultimo giorno di pratica.",
      "Andamento: la velocità media delle frasi recenti confrontata con quella delle frasi "
      "di prima; nella modalità DSA la precisione, in punti.",
      "Modalità DSA: l'alunno lavora senza cronometro (lo dice il file .dsa accanto al suo "
      "archivio): nessuna velocità, al posto del Migliore «modalità DSA», conta la precisione. "
      "Le frasi scritte nella modalità non contano mai per la velocità; per l'obiettivo della "
      "classe conta la lezione.",
      "Tasti deboli: sbagliati almeno " + std::to_string(kFewestWrong) + " volte su almeno " +
          std::to_string(kFewestExpected) +
          ", i primi quelli sbagliati più spesso in proporzione; tra parentesi il tasto "
          "battuto più spesso al loro posto.",
      "I risultati non validi (frase incollata o velocità impossibile) non sono mai contati.",
  };
}

// registerCells fills these columns by position, so both lists must keep the same length and
// order. registerCsv adds three more after them, for the sheet alone.
std::vector<std::string> registerHeadings() {
  return {"Alunno",  "Da seguire",    "Lezione",   "Migliore",     "Errori",   "Data",
          "Precisione %", "Esercizi", "Minuti", "Minuti a settimana", "Ultimo giorno",
          "Andamento", "Tasti deboli", "Obiettivo"};
}

std::vector<std::string> registerCells(const PupilSummary& pupil) {
  std::string none(kNone);
  // Tells a true zero from no data: a readable archive without valid exercises shows 0 and 0,0,
  // while an unreadable or absent one shows dashes.
  bool figures = !pupil.archiveUnreadable && pupil.listing != Listing::notStarted;
  return {pupil.name,
          pupil.toFollow.empty() ? none : toFollowText(pupil),
          pupil.lesson ? std::to_string(*pupil.lesson) : none,
          pupil.dsa ? std::string(kDsaBest) : pupil.best ? wholeText(pupil.best->speed) : none,
          pupil.best ? wholeText(pupil.best->errors) : none,
          pupil.best ? pupil.best->date : none,
          pupil.accuracyPercent ? decimalText(*pupil.accuracyPercent, 1) : none,
          figures ? std::to_string(pupil.exercises) : none,
          figures ? decimalText(pupil.minutes, 1) : none,
          figures ? decimalText(pupil.minutesAWeek, 1) : none,
          pupil.lastDay.empty() ? none : pupil.lastDay,
          trendText(pupil),
          weakKeysText(pupil.weakKeys),
          goalText(pupil)};
}

RegisterLines registerLines(const ClassRegister& classRegister, const std::string& folderName) {
  RegisterLines lines;
  std::string title = "Registro della classe - " + pupilsText(classRegister);
  std::string period = periodText(classRegister);
  if (!period.empty()) title += " - " + period;
  lines.heading.push_back(fitted(title, kTerminalTableWidth));
  lines.heading.push_back(fitted("Cartella " + folderName, kTerminalTableWidth));
  for (const std::string& notice : classRegister.notices) lines.heading.push_back("! " + notice);
  // With no pupils there are no columns to head, so the return comes before the column heading is
  // added; the title, the folder and the notices are still given.
  if (classRegister.pupils.empty()) {
    lines.body.push_back("Nessun archivio di alunni (.rec) in questa cartella.");
    return lines;
  }
  lines.heading.push_back(compactHeading());
  int toFollow = countIf(classRegister, [](const PupilSummary& p) { return !p.toFollow.empty(); });
  bool inOthers = false;
  // With nobody to follow, neither this title nor "GLI ALTRI" is written and the rows form one
  // list.
  if (toFollow > 0) lines.body.push_back("DA SEGUIRE (" + std::to_string(toFollow) + ")");
  for (const PupilSummary& pupil : classRegister.pupils) {
    // Relies on the pupils to follow coming first in the register. The second title is written
    // once, before the first pupil without a reason; nothing here sorts them.
    if (toFollow > 0 && pupil.toFollow.empty() && !inOthers) {
      lines.body.push_back("GLI ALTRI");
      inOthers = true;
    }
    for (std::string& line : compactLines(pupil)) lines.body.push_back(std::move(line));
  }
  lines.body.emplace_back();
  for (const std::string& line :
       wrapped("Tasti deboli della classe: " + classWeakKeysText(classRegister.weakKeys), kTerminalTableWidth, "  "))
    lines.body.push_back(line);
  if (classRegister.goal) {
    // Only a goal reached in time counts here. A late one is in the total below but not among the
    // reached: with 5 reached, 2 late and 3 missed the line says 5 su 10.
    int reached = countIf(classRegister, [](const PupilSummary& p) { return p.goal == GoalState::reached; });
    // Pupils without a goal state are left out of the total.
    int counted = countIf(classRegister, [](const PupilSummary& p) { return p.goal.has_value(); });
    for (const std::string& line :
         wrapped("Obiettivo della classe: " + classGoalText(*classRegister.goal) + "; raggiunto da " +
                     std::to_string(reached) + " su " + std::to_string(counted) + ".",
                 kTerminalTableWidth, "  "))
      lines.body.push_back(line);
  }
  lines.body.emplace_back();
  for (const std::string& line :
       wrapped("Lez lezione, Vel ed Err il risultato migliore (battute al minuto ed errori; DSA "
               "nella modalità DSA, senza velocità), Prec "
               "tasti giusti su tutti, Min/s minuti a settimana, Ultimo giorno di pratica, Andam "
               "velocità recenti su quelle di prima (pt: precisione, in punti), Obiet obiettivo della classe (scad. se la data è passata). I risultati non "
               "validi (frase incollata) non sono mai contati. Tutte le colonne nel foglio (--csv).",
               kTerminalTableWidth))
    lines.body.push_back(line);
  return lines;
}

// Heading and body run on without a break, and each line, the last included, ends with a line
// feed.
std::string registerText(const ClassRegister& classRegister, const std::string& folderName) {
  RegisterLines lines = registerLines(classRegister, folderName);
  std::string text;
  for (const std::string& line : lines.heading) text += line + "\n";
  for (const std::string& line : lines.body) text += line + "\n";
  return text;
}

std::string registerCsv(const ClassRegister& classRegister) {
  std::vector<std::string> headings = registerHeadings();
  headings.push_back("Risultati non validi");
  headings.push_back("Note");
  headings.push_back("File");
  // The UTF-8 byte-order mark must be the very first bytes of the sheet; with it a spreadsheet
  // recognises the encoding and shows accented letters properly.
  std::string sheet = "\xEF\xBB\xBF";
  auto addRow = [&sheet](const std::vector<std::string>& cells) {
    std::vector<std::string> fields;
    for (const std::string& cell : cells) fields.push_back(csvField(cell));
    // Fields are quoted before they are joined, so a semicolon inside a cell cannot be taken for a
    // separator. Rows end with CR LF, the line end of the CSV standard.
    sheet += joined(fields, ";") + "\r\n";
  };
  addRow(headings);
  for (const PupilSummary& pupil : classRegister.pupils) {
    std::vector<std::string> cells = registerCells(pupil);
    // Runs before the three extra cells are added and compares whole cells, so a dash inside a
    // longer text stays.
    for (std::string& cell : cells)
      if (cell == kNone) cell.clear();  // an empty cell counts as nothing in a sum
    // The number of invalid results has a column of its own, so the notes built below do not
    // repeat it as notesFor would.
    cells.push_back(std::to_string(pupil.invalidResults));
    std::vector<std::string> notes = pupil.problems;
    if (pupil.listing == Listing::notListed) notes.push_back("non è nell'elenco della classe");
    if (pupil.listing == Listing::notStarted) notes.push_back("nell'elenco, non ha ancora cominciato");
    cells.push_back(joined(notes, "; "));
    cells.push_back(pupil.fileName);
    addRow(cells);
  }
  return sheet;
}

}  // namespace quarvento
