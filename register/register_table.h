#pragma once
// The register as a table: for the terminal (80 columns, the heading kept above the rows),
// and for a spreadsheet (LibreOffice Calc with Italian settings: semicolons, decimal comma,
// UTF-8 with its byte-order mark).

#include <string>
#include <vector>

#include "register/class_register.h"

namespace quarvento {

// The sheet's and the page's column headings.
std::vector<std::string> registerHeadings();

// One row of cells under those headings; decimals use a comma, as an Italian reader writes
// them; a dash where there is nothing.
std::vector<std::string> registerCells(const PupilSummary& pupil);

// The terminal table: lines of at most kTerminalTableWidth columns, UTF-8. The heading is
// what stays on the screen while the rows below it are paged.
inline constexpr std::size_t kTerminalTableWidth = 79;
struct RegisterLines {
  std::vector<std::string> heading;
  std::vector<std::string> body;
};
RegisterLines registerLines(const ClassRegister& classRegister, const std::string& folderName);

// The same as one text, for a pipe or a file.
std::string registerText(const ClassRegister& classRegister, const std::string& folderName);

std::string registerCsv(const ClassRegister& classRegister);

// "in crescita (+12%)", "stabile (-3%)", "in calo (-9%)", or a dash without enough exercises.
std::string trendText(const PupilSummary& pupil);

// "è 4 su 6 (e), a 3 su 20 (s)": the weak keys, how often wrong of how often expected and
// the key most often pressed in their place; a dash when there is none.
std::string weakKeysText(const std::vector<KeyFigures>& weakKeys, std::size_t most = 3);

// "s: debole per 4 alunni, e: debole per 2 alunni": the keys weak for two pupils or more
// (for one, when no key is weak for more), most pupils first; a dash when there is none.
std::string classWeakKeysText(const std::vector<ClassWeakKey>& weakKeys, std::size_t most = 5);

// "fermo da 40 giorni; alla lezione 3, la classe alla 9", empty when there is no reason.
std::string toFollowText(const PupilSummary& pupil);

// "raggiunto il 12/12/2026", "non ancora", "non raggiunto", "raggiunto dopo la scadenza
// (03/02/2027)"; a dash without a goal.
std::string goalText(const PupilSummary& pupil);

// "con 1 errore", "con 3 errori".
std::string withErrorsText(double errors);

// What the page and the sheet say beside the figures: the files' problems, results not
// counted, the class list.
std::vector<std::string> notesFor(const PupilSummary& pupil);

// What each heading means, a sentence each.
std::vector<std::string> legendLines();

std::string decimalText(double value, int decimals);

}  // namespace quarvento
