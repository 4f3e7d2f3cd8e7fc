#pragma once
// The register as a table: for the terminal, and for a spreadsheet (LibreOffice Calc with
// Italian settings: semicolons, decimal comma, UTF-8 with its byte-order mark).

#include <string>
#include <vector>

#include "register/class_register.h"

namespace quarvento {

// The column headings, the same in the terminal and in the sheet.
std::vector<std::string> registerHeadings();

// One row of cells; decimals use a comma, as an Italian reader writes them.
std::vector<std::string> registerCells(const PupilSummary& pupil);

// Aligned columns, UTF-8; under a pupil's row, what is wrong with the files, if anything.
std::string registerText(const ClassRegister& classRegister, const std::string& folderName);

std::string registerCsv(const ClassRegister& classRegister);

// "in crescita (+12%)", "stabile (-3%)", "in calo (-9%)", or a dash without enough exercises.
std::string trendText(const PupilSummary& pupil);

// "è 4 su 6 (e), a 3 su 20 (s)": the weak keys, how often wrong of how often expected and
// the key most often pressed in their place; a dash when there is none.
std::string weakKeysText(const std::vector<KeyFigures>& weakKeys, std::size_t most = 3);

std::string decimalText(double value, int decimals);

}  // namespace quarvento
