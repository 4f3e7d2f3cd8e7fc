#pragma once
// The register as one self-contained web page, to look at or print on A4: the class
// table, then for each pupil a chart of speed and errors over the days of practice and the
// Italian keyboard with the keys that go wrong most marked. The charts are SVG written
// here: no script, no font, no file and no network beyond the page itself.

#include <string>

#include "register/class_register.h"

namespace quarvento {

// dateText (dd/mm/yyyy) says when the page was made.
std::string registerPage(const ClassRegister& classRegister, const std::string& folderName,
                         const std::string& dateText);

// The pupil's chart: speed (line) and errors (bars), one place per day of practice.
std::string progressChart(const PupilSummary& pupil);

// The Italian keyboard with each key shaded by how often it went wrong.
std::string keyboardChart(const PupilSummary& pupil);

}  // namespace quarvento
