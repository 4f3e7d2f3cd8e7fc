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

// "e 12, a 7, spazio 5": the keys that go wrong most.
std::string wrongKeysText(const PupilSummary& pupil, std::size_t most = 3);

std::string decimalText(double value, int decimals);

}  // namespace quarvento
