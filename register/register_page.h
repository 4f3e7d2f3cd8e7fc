#pragma once
// The register as one self-contained web page, to look at or print on A4: the class
// table, then for each pupil a chart of speed and errors over the days of practice and the
// Italian keyboard with the keys that go wrong most marked. The charts are SVG written
// here: no script, no font, no file and no network beyond the page itself.

#include <functional>
#include <string>

#include "register/class_register.h"

namespace quarvento {

// dateText (dd/mm/yyyy) says when the page was made. Every pupil on one page; a pupil
// whose archive cannot be read, or who has not started, is one line of the table.
std::string registerPage(const ClassRegister& classRegister, const std::string& folderName,
                         const std::string& dateText);

// Above this many pupils a single page grows too large to open or print: the page becomes
// an index (who to follow, the class's facts) and a page for each initial letter.
inline constexpr std::size_t kMostPupilsOnOnePage = 300;

// Writes a page: false when it could not be written.
using PageWriter = std::function<bool(const std::string& fileName, const std::string& html)>;

// The page as fileName, or the index as fileName and the letters' pages beside it
// (registro.html, registro-a.html, ...), each handed to `write` as soon as it is made.
bool writeRegisterPages(const ClassRegister& classRegister, const std::string& folderName,
                        const std::string& dateText, const std::string& fileName,
                        const PageWriter& write);

// A certificate a page for each pupil with valid exercises in the period, to print.
std::string certificatesPage(const ClassRegister& classRegister, const std::string& folderName,
                             const std::string& dateText);

// The pupil's chart on a time axis: speed (line) and errors (bars) a day of practice, or a
// week when there are many.
std::string progressChart(const PupilSummary& pupil);

// The Italian keyboard with each key shaded by how often it went wrong.
std::string keyboardChart(const PupilSummary& pupil);

}  // namespace quarvento
