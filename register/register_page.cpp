#include "register/register_page.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "register/register_table.h"

namespace quarvento {
namespace {

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string result = text;
  if (result.ends_with(".0")) result.erase(result.size() - 2);
  return result;
}

constexpr std::string_view kStyle = R"(
@page { size: A4; margin: 12mm; }
* { box-sizing: border-box; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 10pt;
       color: #111; margin: 0 auto; padding: 10px; max-width: 190mm; }
h1 { font-size: 16pt; margin: 0 0 2px; }
h2 { font-size: 13pt; margin: 0 0 4px; }
p.sotto { margin: 0 0 10px; color: #444; }
table.classe { border-collapse: collapse; width: 100%; font-size: 8pt; }
table.classe th, table.classe td { border: 1px solid #888; padding: 2px 4px; text-align: left;
       vertical-align: top; }
table.classe th { background: #e4e8f0; }
table.classe td.numero { text-align: right; white-space: nowrap; }
tr.nota td { color: #a00000; border-top: none; font-size: 7.5pt; }
section.alunno { margin-top: 18px; padding-top: 8px; border-top: 2px solid #557; }
section.alunno p { margin: 0 0 6px; }
figure { margin: 4px 0 10px; }
figcaption { font-size: 8pt; color: #333; }
svg { display: block; width: 100%; height: auto; }
.problema { color: #a00000; }
@media print {
  body { padding: 0; max-width: none; }
  section.alunno { break-before: page; page-break-before: always; border-top: none;
                   margin-top: 0; }
  figure, tr { break-inside: avoid; page-break-inside: avoid; }
  thead { display: table-header-group; }
}
)";

// Rounded up to a tidy top for an axis.
double axisTop(double largest, double step) {
  return std::max(step, std::ceil(largest / step) * step);
}

}  // namespace

std::string progressChart(const PupilSummary& pupil) {
  constexpr double kLeft = 52, kRight = 648, kTop = 16, kBottom = 196, kWidth = 700, kHeight = 236;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + number(kWidth) +
                    " " + number(kHeight) +
                    "\" role=\"img\" aria-label=\"Velocità ed errori nei giorni di pratica\">";
  svg += "<rect x=\"0\" y=\"0\" width=\"700\" height=\"236\" fill=\"#ffffff\"/>";
  if (pupil.days.empty()) {
    svg += "<text x=\"350\" y=\"118\" text-anchor=\"middle\" font-size=\"14\" fill=\"#555\">"
           "Nessun esercizio valido nella storia</text></svg>";
    return svg;
  }
  double topSpeed = 0, topErrors = 0;
  for (const PracticeDay& day : pupil.days) {
    topSpeed = std::max(topSpeed, day.speed);
    topErrors = std::max(topErrors, day.errors);
  }
  // Quarters of the axes fall on whole numbers.
  topSpeed = axisTop(topSpeed, 40);
  topErrors = axisTop(topErrors, 4);
  std::size_t count = pupil.days.size();
  double slot = (kRight - kLeft) / static_cast<double>(count);
  auto x = [&](std::size_t i) { return kLeft + slot * (static_cast<double>(i) + 0.5); };
  auto ySpeed = [&](double v) { return kBottom - (kBottom - kTop) * v / topSpeed; };
  auto yErrors = [&](double v) { return kBottom - (kBottom - kTop) * v / topErrors; };
  for (int line = 0; line <= 4; ++line) {
    double y = kBottom - (kBottom - kTop) * line / 4;
    svg += "<line x1=\"" + number(kLeft) + "\" y1=\"" + number(y) + "\" x2=\"" + number(kRight) +
           "\" y2=\"" + number(y) + "\" stroke=\"#d0d0d0\" stroke-width=\"1\"/>";
    svg += "<text x=\"" + number(kLeft - 6) + "\" y=\"" + number(y + 4) +
           "\" text-anchor=\"end\" font-size=\"11\" fill=\"#1f4e9c\">" +
           number(topSpeed * line / 4) + "</text>";
    svg += "<text x=\"" + number(kRight + 6) + "\" y=\"" + number(y + 4) +
           "\" font-size=\"11\" fill=\"#b71c1c\">" + number(topErrors * line / 4) + "</text>";
  }
  double barWidth = std::max(1.0, std::min(18.0, slot * 0.6));
  for (std::size_t i = 0; i < count; ++i) {
    double top = yErrors(pupil.days[i].errors);
    svg += "<rect x=\"" + number(x(i) - barWidth / 2) + "\" y=\"" + number(top) + "\" width=\"" +
           number(barWidth) + "\" height=\"" + number(kBottom - top) +
           "\" fill=\"#e57373\" fill-opacity=\"0.75\"/>";
  }
  std::string points;
  for (std::size_t i = 0; i < count; ++i)
    points += (i ? " " : "") + number(x(i)) + "," + number(ySpeed(pupil.days[i].speed));
  svg += "<polyline points=\"" + points +
         "\" fill=\"none\" stroke=\"#1f4e9c\" stroke-width=\"2.5\" stroke-linejoin=\"round\"/>";
  if (count <= 60)
    for (std::size_t i = 0; i < count; ++i)
      svg += "<circle cx=\"" + number(x(i)) + "\" cy=\"" + number(ySpeed(pupil.days[i].speed)) +
             "\" r=\"3\" fill=\"#1f4e9c\"/>";
  // Dates under the first, the last and a few days between.
  std::size_t labels = std::min<std::size_t>(count, 6);
  for (std::size_t k = 0; k < labels; ++k) {
    std::size_t i = labels == 1 ? 0 : k * (count - 1) / (labels - 1);
    std::string anchor = k == 0 && labels > 1 ? "start" : k + 1 == labels && labels > 1 ? "end" : "middle";
    svg += "<text x=\"" + number(x(i)) + "\" y=\"" + number(kBottom + 16) + "\" text-anchor=\"" +
           anchor + "\" font-size=\"11\" fill=\"#333\">" + escaped(pupil.days[i].date) + "</text>";
  }
  svg += "<text x=\"" + number(kLeft) + "\" y=\"" + number(kHeight - 6) +
         "\" font-size=\"11\" fill=\"#1f4e9c\">— velocità (battute al minuto, scala a sinistra)</text>";
  svg += "<text x=\"" + number(kRight) + "\" y=\"" + number(kHeight - 6) +
         "\" text-anchor=\"end\" font-size=\"11\" fill=\"#b71c1c\">▮ errori (scala a destra)</text>";
  return svg + "</svg>";
}

namespace {

struct KeyCap {
  std::string label;        // UTF-8, as printed on the key
  std::string characters;   // code page 437: what the key types, with and without Shift
  double x, y, width;
};

// The Italian layout: the keys that type characters, plus the wide ones around them.
std::vector<KeyCap> italianKeyboard() {
  constexpr double kKey = 40, kStep = 44;
  struct Row {
    double offset;
    std::vector<std::pair<std::string, std::string>> keys;
  };
  const std::vector<Row> rows = {
      {0, {{"\\", "\\|"}, {"1", "1!"}, {"2", "2\""}, {"3", "3\x9C"}, {"4", "4$"}, {"5", "5%"},
           {"6", "6&"}, {"7", "7/{"}, {"8", "8(["}, {"9", "9)]"}, {"0", "0=}"}, {"'", "'?"},
           {"ì", "\x8D^"}}},
      {66, {{"q", "qQ"}, {"w", "wW"}, {"e", "eE"}, {"r", "rR"}, {"t", "tT"}, {"y", "yY"},
            {"u", "uU"}, {"i", "iI"}, {"o", "oO"}, {"p", "pP"}, {"è", "\x8A\x82["}, {"+", "+*]"}}},
      {78, {{"a", "aA"}, {"s", "sS"}, {"d", "dD"}, {"f", "fF"}, {"g", "gG"}, {"h", "hH"},
            {"j", "jJ"}, {"k", "kK"}, {"l", "lL"}, {"ò", "\x95\x87@"}, {"à", "\x85\xF8#"},
            {"ù", "\x97\x15"}}},
      {56, {{"<", "<>"}, {"z", "zZ"}, {"x", "xX"}, {"c", "cC"}, {"v", "vV"}, {"b", "bB"},
            {"n", "nN"}, {"m", "mM"}, {",", ",;"}, {".", ".:"}, {"-", "-_"}}},
  };
  std::vector<KeyCap> keys;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t k = 0; k < rows[r].keys.size(); ++k)
      keys.push_back({rows[r].keys[k].first, rows[r].keys[k].second,
                      rows[r].offset + kStep * static_cast<double>(k), kStep * static_cast<double>(r),
                      kKey});
  keys.push_back({"Invio", "\r", 78 + kStep * 12, kStep * 2, 54});
  keys.push_back({"spazio", " ", 56 + kStep * 3, kStep * 4, kStep * 6 + kKey});
  keys.push_back({"⇧", "", 0, kStep * 3, 52});
  keys.push_back({"⇧", "", 56 + kStep * 11, kStep * 3, 92});
  keys.push_back({"⇥", "", 0, kStep, 62});
  keys.push_back({"⇪", "", 0, kStep * 2, 74});
  keys.push_back({"⌫", "", kStep * 13, 0, 80});
  return keys;
}

}  // namespace

std::string keyboardChart(const PupilSummary& pupil) {
  std::map<char, int> wrong;
  int largest = 0;
  for (const KeyFigures& key : pupil.keys.allKeys()) {
    if (key.wrong == 0) continue;
    wrong[key.key] = key.wrong;
    largest = std::max(largest, key.wrong);
  }
  std::vector<char> mostWrong;
  for (std::size_t i = 0; i < pupil.weakKeys.size() && i < 3; ++i)
    mostWrong.push_back(pupil.weakKeys[i].key);
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-2 -2 664 222\" role=\"img\" "
      "aria-label=\"Tastiera italiana con i tasti sbagliati più spesso\">";
  for (const KeyCap& key : italianKeyboard()) {
    int count = 0;
    bool marked = false;
    for (char c : key.characters) {
      auto found = wrong.find(c);
      if (found != wrong.end()) count += found->second;
      marked = marked || std::find(mostWrong.begin(), mostWrong.end(), c) != mostWrong.end();
    }
    std::string fill = "#ffffff";
    if (marked)
      fill = "#e53935";
    else if (count > 0 && largest > 0)
      fill = "rgba(255,152,0," + number(0.2 + 0.6 * count / largest) + ")";
    svg += "<g><rect x=\"" + number(key.x) + "\" y=\"" + number(key.y) + "\" width=\"" +
           number(key.width) + "\" height=\"40\" rx=\"5\" fill=\"" + fill +
           "\" stroke=\"" + (marked ? "#7f0000" : "#555555") + "\" stroke-width=\"" +
           (marked ? "2.5" : "1") + "\"/>";
    svg += "<text x=\"" + number(key.x + 6) + "\" y=\"" + number(key.y + 16) +
           "\" font-size=\"13\" fill=\"" + (marked ? "#ffffff" : "#111111") + "\">" +
           escaped(key.label) + "</text>";
    if (count > 0)
      svg += "<text x=\"" + number(key.x + key.width - 5) + "\" y=\"" + number(key.y + 34) +
             "\" text-anchor=\"end\" font-size=\"11\" font-weight=\"bold\" fill=\"" +
             (marked ? "#ffffff" : "#7f3f00") + "\">" + std::to_string(count) + "</text>";
    svg += "</g>";
  }
  return svg + "</svg>";
}

namespace {

void addClassTable(std::string& page, const ClassRegister& classRegister) {
  page += "<table class=\"classe\"><thead><tr>";
  for (const std::string& heading : registerHeadings()) page += "<th>" + escaped(heading) + "</th>";
  page += "</tr></thead><tbody>";
  std::size_t columns = registerHeadings().size();
  int index = 0;
  for (const PupilSummary& pupil : classRegister.pupils) {
    ++index;
    std::vector<std::string> cells = registerCells(pupil);
    page += "<tr>";
    for (std::size_t i = 0; i < cells.size(); ++i) {
      std::string cell = escaped(cells[i]);
      if (i == 0) cell = "<a href=\"#alunno-" + std::to_string(index) + "\">" + cell + "</a>";
      bool numeric = i >= 1 && i <= 6;
      page += std::string(numeric ? "<td class=\"numero\">" : "<td>") + cell + "</td>";
    }
    page += "</tr>";
    std::vector<std::string> notes = pupil.problems;
    if (pupil.invalidResults > 0)
      notes.push_back(std::to_string(pupil.invalidResults) +
                      " risultati non validi non contati");
    for (const std::string& note : notes)
      page += "<tr class=\"nota\"><td colspan=\"" + std::to_string(columns) + "\">" +
              escaped(note) + "</td></tr>";
  }
  page += "</tbody></table>";
}

void addPupilSection(std::string& page, const PupilSummary& pupil, int index) {
  page += "<section class=\"alunno\" id=\"alunno-" + std::to_string(index) + "\">";
  page += "<h2>" + escaped(pupil.name) + "</h2>";
  std::vector<std::string> cells = registerCells(pupil);
  page += "<p>Lezione " + escaped(cells[1]) + " · migliore " + escaped(cells[2]) +
          " battute al minuto con " + escaped(cells[3]) + " errori (" + escaped(cells[4]) + ") · " +
          escaped(cells[5]) + " esercizi, " + escaped(cells[6]) + " minuti · ultimo giorno " +
          escaped(cells[7]) + " · andamento " + escaped(cells[8]) + "</p>";
  for (const std::string& problem : pupil.problems)
    page += "<p class=\"problema\">" + escaped(problem) + "</p>";
  page += "<figure>" + progressChart(pupil) +
          "<figcaption>Velocità media (linea) ed errori medi (barre) per giorno di pratica; "
          "i risultati non validi non sono contati.</figcaption></figure>";
  page += "<figure>" + keyboardChart(pupil) + "<figcaption>Tasti deboli: " +
          escaped(weakKeysText(pupil.weakKeys, 5)) +
          " (in rosso i tre più deboli, in arancione gli altri sbagliati; il numero è quante "
          "volte).</figcaption></figure>";
  page += "</section>";
}

}  // namespace

std::string registerPage(const ClassRegister& classRegister, const std::string& folderName,
                         const std::string& dateText) {
  std::size_t count = classRegister.pupils.size();
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Registro della classe - " + escaped(folderName) + "</title>\n<style>" +
      std::string(kStyle) + "</style>\n</head>\n<body>\n";
  page += "<h1>Registro della classe</h1>\n<p class=\"sotto\">Cartella " + escaped(folderName) +
          " · " + std::to_string(count) + (count == 1 ? " alunno" : " alunni") + " · " +
          escaped(dateText) + "</p>\n";
  if (count == 0) {
    page += "<p>Nessun archivio di alunni (.rec) in questa cartella.</p>\n";
  } else {
    addClassTable(page, classRegister);
    page += "<p class=\"classe-tasti\">Tasti deboli della classe: " +
            escaped(weakKeysText(classRegister.weakKeys, 5)) + "</p>\n";
    int index = 0;
    for (const PupilSummary& pupil : classRegister.pupils) addPupilSection(page, pupil, ++index);
  }
  return page + "\n</body>\n</html>\n";
}

}  // namespace quarvento
