/*
 * Turns a finished ClassRegister into HTML text: the class page, its split form for a big class,
 * and the certificates. A page is one string that grows in reading order: pageStart, heading,
 * class table, class facts, legend, then a section for each pupil with something to show, holding
 * two inline SVG charts. Plain text goes through escaped once, at the point where it enters the
 * markup, while charts and tags are appended as they are. Figures come from registerCells and are
 * picked by position, so its column order is relied on throughout. Links work because the table,
 * the index and the sections all build their targets with anchorOf and letterPageName. The
 * register is only read, and pages leave as return values or through the PageWriter.
 */
#include "register/register_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "keys/italian_keyboard.h"
#include "keys/named_keys.h"
#include "register/register_table.h"
#include "text/number_text.h"

namespace quarvento {
namespace {

// Works in a single pass over the input, so the ampersands it adds are never escaped again;
// calling it twice on the same text would show the entities to the reader. Both kinds of quote are
// covered, which lets the result stand inside an attribute as well as between tags. UTF-8 bytes
// pass through unchanged.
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

// One decimal at most, for SVG coordinates and axis labels: 40 gives "40" rather than "40.0", and
// 8.5 stays "8.5".
std::string number(double value) {
  std::string result = fixedText(value, 1);
  if (result.ends_with(".0")) result.erase(result.size() - 2);
  return result;
}

// The nth-child numbers count from 1 and follow the column order of registerCells, so a new column
// there shifts them. In print each pupil and each certificate starts a new sheet; the
// first-of-type rule keeps the first certificate from leaving a blank sheet before it. The table
// head is repeated on every printed sheet the table covers.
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
table.classe th { background: #e4e8f0; font-size: 7pt; }
table.classe td:first-child { white-space: nowrap; }
table.classe td:nth-child(2) { min-width: 28mm; }
table.classe td:nth-child(13) { min-width: 20mm; }
table.classe td.numero { text-align: right; white-space: nowrap; }
tr.nota td { color: #a00000; border-top: none; font-size: 7.5pt; }
section.alunno { margin-top: 18px; padding-top: 8px; border-top: 2px solid #557; }
section.alunno p { margin: 0 0 6px; }
figure { margin: 4px 0 10px; }
figcaption { font-size: 8pt; color: #333; }
svg { display: block; width: 100%; height: auto; }
.problema { color: #a00000; }
tr.seguire td { background: #fff3e0; }
p.seguire { color: #8a3b00; font-weight: bold; }
tr.una-riga td { color: #555; }
div.legenda { font-size: 8pt; margin: 6px 0 0; }
div.legenda h3 { font-size: 9pt; margin: 4px 0 2px; }
div.legenda ul { margin: 0; padding-left: 16px; }
section.attestato { text-align: center; padding: 40mm 10mm 0; font-size: 14pt; }
section.attestato p.titolo { font-size: 30pt; font-weight: bold; margin-bottom: 12mm; }
section.attestato p.nome { font-size: 22pt; font-weight: bold; margin: 6mm 0; }
section.attestato p.firma { display: flex; justify-content: space-between; margin-top: 30mm; }
@media print {
  body { padding: 0; max-width: none; }
  section.alunno, section.attestato { break-before: page; page-break-before: always; border-top: none;
                   margin-top: 0; }
  section.attestato:first-of-type { break-before: auto; page-break-before: auto; }
  figure, tr { break-inside: avoid; page-break-inside: avoid; }
  thead { display: table-header-group; }
}
)";

// Rounded up to a tidy top for an axis.
double axisTop(double largest, double step) {
  // A largest value of 130 with a step of 40 gives 160, whose quarters are 40, 80, 120 and 160.
  // With nothing above zero the result is one step, so the scales that divide by it never divide
  // by zero.
  return std::max(step, std::ceil(largest / step) * step);
}

}  // namespace

namespace {

constexpr int kIdleGapDays = 14;       // a longer gap between two points breaks the line
constexpr std::size_t kMostDailyPoints = 90;  // beyond, a point a week
constexpr double kLabelSlot = 78;      // room for a date label "dd/mm/yyyy" at 11 px, and a gap

struct ChartPoint {
  int day = 0;  // the day, or the week's first day
  // The line's value: the speed, or for a pupil of the DSA mode the accuracy in percent;
  // none on a day with only exercises of the mode, which had no clock.
  std::optional<double> line;
  // Average errors of an exercise, over all the exercises of the day or week, timed or not.
  double errors = 0;
};

// One point a day of practice, or a week's average when there are many days.
std::vector<ChartPoint> chartPoints(const std::vector<PracticeDay>& days, bool byAccuracy, bool& weekly) {
  // Expects the days oldest first: a day is compared only with the last point made, so an unsorted
  // list would give several points for one week. The caller learns through weekly whether the
  // points stand for weeks, which changes the bar width and the key under the chart.
  std::vector<ChartPoint> points;
  // Exactly 90 days of practice still get a point each; the 91st switches the whole chart to
  // weeks. What counts is the days practised, not the time they span.
  weekly = days.size() > kMostDailyPoints;
  struct Sums {
    double speed = 0, errors = 0;
    int exercises = 0, timed = 0;
    long right = 0, typed = 0;
  };
  // Runs parallel to points: both grow together, and sums[i] belongs to points[i].
  std::vector<Sums> sums;
  for (const PracticeDay& day : days) {
    // Weeks run from the first day of practice, not from Monday. The integer division drops the
    // remainder: with a first day of 100, day 110 gives 100 + 10 / 7 * 7 = 107, the start of the
    // second week.
    int at = weekly ? days.front().day + (day.day - days.front().day) / 7 * 7 : day.day;
    if (points.empty() || points.back().day != at) {
      points.push_back({.day = at});
      sums.emplace_back();
    }
    Sums& sum = sums.back();
    // Daily averages are turned back into totals before they are averaged again, so a busy day
    // weighs more. Two timed exercises at 100 and one at 160 in the same week give 360 / 3 = 120,
    // not 130.
    sum.speed += day.speed * day.timedExercises;
    sum.errors += day.errors * day.exercises;
    sum.exercises += day.exercises;
    sum.timed += day.timedExercises;
    sum.right += day.rightKeys;
    sum.typed += day.typedKeys;
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Sums& sum = sums[i];
    points[i].errors = sum.errors / sum.exercises;
    // Accuracy comes from key totals, so long exercises count for more: 90 right of 100 and 380 of
    // 400 make 470 of 500, or 94%. Without typed keys, or without timed exercises for the speed,
    // the line value stays empty instead of dropping to zero.
    if (byAccuracy && sum.typed > 0) points[i].line = 100.0 * static_cast<double>(sum.right) / static_cast<double>(sum.typed);
    if (!byAccuracy && sum.timed > 0) points[i].line = sum.speed / sum.timed;
  }
  return points;
}

// The step in days between two date labels: the shortest of the usual ones that leaves
// every label its room.
int labelStepDays(int spanDays, double width) {
  // Must stay in ascending order, since the first step that fits is taken. The chart passes a
  // width of 576, which has room for 7 labels: over 30 days, steps of 1, 2 and 3 would need 31, 16
  // and 11 labels, while 7 needs 5 and is chosen.
  static constexpr int kSteps[] = {1, 2, 3, 7, 14, 21, 28, 56, 91, 182, 364, 728};
  int most = std::max(1, static_cast<int>(width / kLabelSlot));
  for (int step : kSteps)
    if (spanDays / step + 1 <= most) return step;
  // For spans too long even for the widest step: one step as long as the span leaves a label at
  // each end.
  return std::max(1, spanDays);
}

}  // namespace

// SVG paints in document order, so the parts are added from back to front: background, grid, bars,
// line, dots, then dates and key. The left axis belongs to the line, the right one to the error
// bars.
std::string progressChart(const PupilSummary& pupil) {
  constexpr double kLeft = 52, kRight = 648, kTop = 16, kBottom = 196, kWidth = 700, kHeight = 236;
  const bool byAccuracy = pupil.dsa;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + number(kWidth) +
                    " " + number(kHeight) + "\" role=\"img\" aria-label=\"" +
                    (byAccuracy ? "Precisione ed errori nel tempo" : "Velocità ed errori nel tempo") + "\">";
  // The size repeats kWidth and kHeight as literals, and the empty message below is centred on the
  // same figures; change them together.
  svg += "<rect x=\"0\" y=\"0\" width=\"700\" height=\"236\" fill=\"#ffffff\"/>";
  // Has to come before the scales, which read the first and last day of the list.
  if (pupil.days.empty()) {
    svg += "<text x=\"350\" y=\"118\" text-anchor=\"middle\" font-size=\"14\" fill=\"#555\">"
           "Nessun esercizio valido nel periodo</text></svg>";
    return svg;
  }
  bool weekly = false;
  std::vector<ChartPoint> points = chartPoints(pupil.days, byAccuracy, weekly);
  double topSpeed = 0, topErrors = 0;
  for (const ChartPoint& point : points) {
    // Points without a line value count as zero here, which cannot raise the top.
    topSpeed = std::max(topSpeed, point.line.value_or(0));
    topErrors = std::max(topErrors, point.errors);
  }
  // Quarters of the axes fall on whole numbers; accuracy always up to 100%.
  topSpeed = byAccuracy ? 100 : axisTop(topSpeed, 40);
  // With a step of 4 the quarter marks of the error axis are whole numbers: up to 3.2 errors give
  // marks at 1, 2, 3 and 4.
  topErrors = axisTop(topErrors, 4);
  // The last day is at least one after the first, so that a single day of practice does not make x
  // divide by zero. Its point then sits at the left end, and the axis also shows the date of the
  // following day.
  int first = pupil.days.front().day, last = std::max(pupil.days.back().day, first + 1);
  double inset = 10;  // a point on the first or last day stays clear of the axes
  auto x = [&](int day) {
    // The first day falls at 62 and the last at 638, which leaves 576 units for the time between
    // them.
    return kLeft + inset + (kRight - kLeft - 2 * inset) * (day - first) / static_cast<double>(last - first);
  };
  // SVG's y grows downwards, so values are taken off the bottom: zero is at 196 and the top of the
  // scale at 16. A speed of 80 on a scale of 160 lands at 196 - 180 * 0.5 = 106.
  auto ySpeed = [&](double v) { return kBottom - (kBottom - kTop) * v / topSpeed; };
  auto yErrors = [&](double v) { return kBottom - (kBottom - kTop) * v / topErrors; };
  // Both scales share these five lines, and each line is labelled once on either side with its own
  // quarter value.
  for (int line = 0; line <= 4; ++line) {
    double y = kBottom - (kBottom - kTop) * line / 4;
    svg += "<line x1=\"" + number(kLeft) + "\" y1=\"" + number(y) + "\" x2=\"" + number(kRight) +
           "\" y2=\"" + number(y) + "\" stroke=\"#d0d0d0\"/>";
    svg += "<text x=\"" + number(kLeft - 6) + "\" y=\"" + number(y + 4) +
           "\" text-anchor=\"end\" font-size=\"11\" fill=\"#1f4e9c\">" +
           number(topSpeed * line / 4) + "</text>";
    svg += "<text x=\"" + number(kRight + 6) + "\" y=\"" + number(y + 4) +
           "\" font-size=\"11\" fill=\"#b71c1c\">" + number(topErrors * line / 4) + "</text>";
  }
  // The room one point has on the axis, counted in weeks when the points are weekly: 364 days give
  // 576 / 52, about 11 units, and a bar of 6.6. The divisor never falls below 1, so short spans do
  // not stretch the slot.
  double slot = (kRight - kLeft - 2 * inset) / std::max(1.0, (last - first) / (weekly ? 7.0 : 1.0));
  // Kept between 1.5 and 14 units, so that bars stay visible over a long period and do not turn
  // into blocks over a short one.
  double barWidth = std::max(1.5, std::min(14.0, slot * 0.6));
  for (const ChartPoint& point : points) {
    double top = yErrors(point.errors);
    svg += "<rect x=\"" + number(x(point.day) - barWidth / 2) + "\" y=\"" + number(top) +
           "\" width=\"" + number(barWidth) + "\" height=\"" + number(kBottom - top) +
           "\" fill=\"#e57373\" fill-opacity=\"0.75\"/>";
  }
  // The line breaks where the pupil did not practise for a while, so that the gap shows.
  std::string line;
  // The last day that gave the line a value. Days without one are skipped below and leave it
  // alone, so a gap is measured between the points really joined, even if there was untimed
  // practice in between.
  std::optional<int> previous;
  for (const ChartPoint& point : points) {
    if (!point.line) continue;
    // A gap of 14 days is still joined and one of 15 breaks. Weekly points lie whole weeks apart,
    // so there the shortest break is 21 days.
    bool breaks = previous && point.day - *previous > kIdleGapDays;
    if (breaks && !line.empty()) {
      svg += "<polyline points=\"" + line + "\" fill=\"none\" stroke=\"#1f4e9c\" stroke-width=\"2.5\" stroke-linejoin=\"round\"/>";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + number(x(point.day)) + "," + number(ySpeed(*point.line));
    previous = point.day;
  }
  if (!line.empty())
    svg += "<polyline points=\"" + line + "\" fill=\"none\" stroke=\"#1f4e9c\" stroke-width=\"2.5\" stroke-linejoin=\"round\"/>";
  // A stretch of one point gives a polyline with nothing to stroke, so its dot is what makes it
  // visible. Above 60 points the dots are left out.
  if (points.size() <= 60)
    for (const ChartPoint& point : points)
      if (point.line)
        svg += "<circle cx=\"" + number(x(point.day)) + "\" cy=\"" + number(ySpeed(*point.line)) +
               "\" r=\"3\" fill=\"#1f4e9c\"/>";
  // Dates on the time axis, evenly spaced and never closer than a label's room.
  int step = labelStepDays(last - first, kRight - kLeft - 2 * inset);
  // Starts from the first day, so that one always has its date; the last day has one only when the
  // step divides the span evenly.
  for (int day = first; day <= last; day += step) {
    svg += "<line x1=\"" + number(x(day)) + "\" y1=\"" + number(kBottom) + "\" x2=\"" + number(x(day)) +
           "\" y2=\"" + number(kBottom + 4) + "\" stroke=\"#333\"/>";
    svg += "<text class=\"data\" x=\"" + number(x(day)) + "\" y=\"" + number(kBottom + 16) +
           "\" text-anchor=\"middle\" font-size=\"11\" fill=\"#333\">" + dateOfDay(day) + "</text>";
  }
  svg += "<text x=\"" + number(kLeft) + "\" y=\"" + number(kHeight - 6) +
         "\" font-size=\"11\" fill=\"#1f4e9c\">" +
         (byAccuracy ? "— precisione (% di tasti giusti, scala a sinistra)" : "— velocità (battute al minuto, scala a sinistra)") +
         "</text>";
  svg += "<text x=\"" + number(kRight) + "\" y=\"" + number(kHeight - 6) +
         "\" text-anchor=\"end\" font-size=\"11\" fill=\"#b71c1c\">▮ errori (scala a destra)" +
         std::string(weekly ? ", medie di ogni settimana" : "") + "</text>";
  return svg + "</svg>";
}

namespace {

// Position and width are in the units of the keyboard chart's viewBox, where an ordinary key is 40
// wide and the next one starts 44 further on.
struct KeyCap {
  std::string label;        // UTF-8, as printed on the key
  std::string characters;   // code page 437: what the key types, with and without Shift
  double x, y, width;
};

// The Italian keyboard's character keys, rows staggered as on the keyboard, plus the wide
// keys around them.
std::vector<KeyCap> italianKeyboard() {
  constexpr double kKey = 40, kStep = 44;
  // One left offset for each layout row, from the number row down, which gives the stagger: the
  // third key of the second row starts at 66 + 2 * 44 = 154.
  constexpr std::array<double, kLayoutRows> kRowOffsets{0, 66, 78, 56};
  std::vector<KeyCap> keys;
  for (int row = 0; row < kLayoutRows; ++row) {
    std::span<const LayoutKey> layout = layoutRow(row);
    for (std::size_t k = 0; k < layout.size(); ++k) {
      std::string characters;
      // Zero means that the key types nothing in that state. The AltGr character is included too,
      // so a mistake on it is counted on the key that types it.
      for (char typed : {layout[k].plain, layout[k].shifted, layout[k].altGr})
        if (typed != 0) characters += typed;
      keys.push_back({std::string(layout[k].label), characters,
                      kRowOffsets[static_cast<std::size_t>(row)] + kStep * static_cast<double>(k),
                      kStep * static_cast<double>(row), kKey});
    }
  }
  // The wide keys are placed by hand to fill the ends of the rows. Enter reaches 606 + 54 = 660,
  // just inside the right edge of the viewBox in keyboardChart, so widening a key or a row means
  // widening that too.
  keys.push_back({writtenKeyName('\r'), "\r", 78 + kStep * 12, kStep * 2, 54});
  keys.push_back({writtenKeyName(' '), " ", 56 + kStep * 3, kStep * 4, kStep * 6 + kKey});
  // Keys without characters are there only to make the keyboard recognisable: with nothing to look
  // up they keep no count and stay white.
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
  for (const KeyMistakes& key : pupil.mistakes) {
    // Relies on one entry for each key in mistakes: a second one would replace the first, not add
    // to it.
    wrong[key.key] = key.wrong;
    largest = std::max(largest, key.wrong);
  }
  // The first three of weakKeys, which is sorted weakest first. The caption in addPupilSection
  // speaks of three red keys, so the number and that text go together.
  std::vector<char> mostWrong;
  for (std::size_t i = 0; i < pupil.weakKeys.size() && i < 3; ++i)
    mostWrong.push_back(pupil.weakKeys[i].key);
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-2 -2 664 222\" role=\"img\" "
      "aria-label=\"Tastiera italiana con i tasti sbagliati più spesso\">";
  for (const KeyCap& key : italianKeyboard()) {
    int count = 0;
    bool marked = false;
    // A cap gathers the mistakes of all its characters, so a letter and its capital share one
    // count, and one weak character is enough to mark the whole key.
    for (char c : key.characters) {
      auto found = wrong.find(c);
      if (found != wrong.end()) count += found->second;
      marked = marked || std::find(mostWrong.begin(), mostWrong.end(), c) != mostWrong.end();
    }
    std::string fill = "#ffffff";
    // Red wins over orange. The orange grows from 0.2 with the share of the largest count: 5
    // mistakes against a largest of 10 give 0.5. The largest is that of a single character, so a
    // cap adding up several may pass 0.8, and a renderer clamps anything above 1.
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

using Pupils = std::vector<const PupilSummary*>;

// Gives the same id to the link and to the section it points at. The file name is preferred
// because two pupils may share a name. Bytes other than ASCII letters and digits become an
// underscore and two hex digits, the underscore itself included, so different names cannot meet in
// one id: "Anna 2.rec" gives "alunno-Anna_202_2Erec".
std::string anchorOf(const PupilSummary& pupil) {
  std::string anchor = "alunno-";
  for (unsigned char c : pupil.fileName.empty() ? pupil.name : pupil.fileName) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      anchor += static_cast<char>(c);
    } else {
      // Room for the underscore, two digits and the final zero. The loop variable is unsigned, so
      // bytes from 0x80 up also print as two digits.
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02X", c);
      anchor += hex;
    }
  }
  return anchor;
}

// The one test for whether a pupil gets a section. The table links only to pupils that pass it, so
// using another condition in either place would leave links leading nowhere.
bool hasSection(const PupilSummary& pupil) {
  return !pupil.archiveUnreadable && pupil.listing != Listing::notStarted;
}

std::string noteText(const std::vector<std::string>& notes) {
  std::string text;
  for (const std::string& note : notes) text += (text.empty() ? "" : "; ") + note;
  return text;
}

// Column numbers of registerCells that hold figures, aligned right.
bool isFigureColumn(std::size_t column) { return column >= 2 && column <= 9; }

// linkPage goes before the # of each link; empty, it points into the same page. Cells and headings
// must agree in number and order, since the rows are filled by position.
void addClassTable(std::string& page, const Pupils& pupils, const std::string& linkPage) {
  std::vector<std::string> headings = registerHeadings();
  page += "<table class=\"classe\"><thead><tr>";
  for (const std::string& heading : headings) page += "<th>" + escaped(heading) + "</th>";
  page += "</tr></thead><tbody>";
  std::string columns = std::to_string(headings.size());
  for (const PupilSummary* pupil : pupils) {
    if (!hasSection(*pupil)) {
      // Nothing to show but what is wrong, on one line.
      std::string what = pupil->listing == Listing::notStarted ? "non ha ancora cominciato: nessun archivio"
                                                                 : noteText(pupil->problems);
      page += "<tr class=\"una-riga\"><td>" + escaped(pupil->name) + "</td><td colspan=\"" +
              std::to_string(headings.size() - 1) + "\">" + escaped(what) + "</td></tr>";
      continue;
    }
    std::vector<std::string> cells = registerCells(*pupil);
    page += pupil->toFollow.empty() ? "<tr>" : "<tr class=\"seguire\">";
    for (std::size_t i = 0; i < cells.size(); ++i) {
      std::string cell = escaped(cells[i]);
      // The link is wrapped round text already escaped; the other way round its tags would show as
      // text.
      if (i == 0) cell = "<a href=\"" + linkPage + "#" + anchorOf(*pupil) + "\">" + cell + "</a>";
      page += std::string(isFigureColumn(i) ? "<td class=\"numero\">" : "<td>") + cell + "</td>";
    }
    page += "</tr>";
    std::vector<std::string> notes = notesFor(*pupil);
    if (!notes.empty())
      page += "<tr class=\"nota\"><td colspan=\"" + columns + "\">" + escaped(noteText(notes)) + "</td></tr>";
  }
  page += "</tbody></table>";
}

void addLegend(std::string& page) {
  page += "<div class=\"legenda\"><h3>Come leggere la tabella</h3><ul>";
  for (const std::string& line : legendLines()) {
    std::size_t colon = line.find(':');
    // A short term before a colon is set in bold, and the colon itself stays with the explanation.
    // The limit of 30 is in bytes, so a colon deep inside a sentence does not turn half of it
    // bold.
    page += colon == std::string::npos || colon > 30
                ? "<li>" + escaped(line) + "</li>"
                : "<li><b>" + escaped(line.substr(0, colon)) + "</b>" + escaped(line.substr(colon)) + "</li>";
  }
  page += "</ul></div>\n";
}

// Works on the whole class even when the page lists a single initial, so every page of a split
// register shows the same totals.
void addClassFacts(std::string& page, const ClassRegister& classRegister) {
  page += "<p class=\"classe-tasti\">Tasti deboli della classe: " +
          escaped(classWeakKeysText(classRegister.weakKeys)) + "</p>\n";
  if (classRegister.goal) {
    int reached = 0, counted = 0;
    for (const PupilSummary& pupil : classRegister.pupils) {
      // Pupils without a goal state stay out of both numbers; comparing an empty optional with
      // reached gives false.
      counted += pupil.goal.has_value();
      reached += pupil.goal == GoalState::reached;
    }
    page += "<p class=\"obiettivo\">Obiettivo della classe: " + escaped(classGoalText(*classRegister.goal)) +
            "; raggiunto da " + std::to_string(reached) + " su " + std::to_string(counted) + ".</p>\n";
  }
  for (const std::string& notice : classRegister.notices)
    page += "<p class=\"problema\">" + escaped(notice) + "</p>\n";
}

void addPupilSection(std::string& page, const PupilSummary& pupil) {
  page += "<section class=\"alunno\" id=\"" + anchorOf(pupil) + "\">";
  page += "<h2>" + escaped(pupil.name) + "</h2>";
  // Cells used below by position: 2 lesson, 3 speed, 5 its date, 6 accuracy, 7 exercises, 8
  // minutes, 9 minutes a week, 10 last day, 11 trend.
  std::vector<std::string> cells = registerCells(pupil);
  // Put together as plain text and escaped once where it enters the paragraph. The DSA case comes
  // first, so no speed is shown for such a pupil whatever the other fields hold.
  std::string best = pupil.dsa    ? "modalità DSA: senza velocità, conta la precisione"
                     : pupil.best ? "migliore " + cells[3] + " battute al minuto " +
                                        withErrorsText(pupil.best->errors) + " (" + cells[5] + ")"
                                  : "nessun risultato valido nel periodo";
  // The percent sign is added only when there is a figure, so the cell's text for a missing
  // accuracy stands alone.
  page += "<p>Lezione " + escaped(cells[2]) + " · " + escaped(best) + " · precisione " +
          escaped(pupil.accuracyPercent ? cells[6] + "%" : cells[6]) + " · " + escaped(cells[7]) +
          " esercizi, " + escaped(cells[8]) + " minuti (" + escaped(cells[9]) +
          " a settimana) · ultimo giorno " + escaped(cells[10]) + " · andamento " + escaped(cells[11]) + "</p>";
  if (!pupil.toFollow.empty())
    page += "<p class=\"seguire\">Da seguire: " + escaped(toFollowText(pupil)) + "</p>";
  if (pupil.goal) page += "<p>Obiettivo della classe: " + escaped(goalText(pupil)) + "</p>";
  for (const std::string& note : notesFor(pupil)) page += "<p class=\"problema\">" + escaped(note) + "</p>";
  // The caption's two weeks restate kIdleGapDays in words; a change to the constant needs a change
  // to the sentence.
  page += "<figure>" + progressChart(pupil) +
          "<figcaption>" +
          std::string(pupil.dsa ? "Precisione (linea, tasti giusti su tutti) ed errori medi (barre) nel tempo; la linea si "
                                : "Velocità media (linea) ed errori medi (barre) nel tempo; la linea si ") +
          "interrompe dove l'alunno non si è esercitato per più di due settimane. ";
  page += pupil.invalidResults > 0
              ? escaped(std::to_string(pupil.invalidResults) +
                        (pupil.invalidResults == 1 ? " risultato non contato" : " risultati non contati") +
                        " (frase incollata o velocità impossibile).")
              : std::string("Nessun risultato non valido.");
  page += "</figcaption></figure>";
  page += "<figure>" + keyboardChart(pupil) + "<figcaption>Tasti deboli: " +
          escaped(weakKeysText(pupil.weakKeys, 5)) +
          " (in rosso i tre più deboli, in arancione gli altri sbagliati; il numero è quante "
          "volte).</figcaption></figure>";
  page += "</section>";
}

// Takes the title as plain text and escapes it here. The style sheet is written into the page
// itself, so a page needs no other file beside it.
std::string pageStart(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" + escaped(title) + "</title>\n<style>" + std::string(kStyle) +
         "</style>\n</head>\n<body>\n";
}

constexpr std::string_view kPageEnd = "\n</body>\n</html>\n";

// Each non-empty result begins with a space, a middle dot and a space, four bytes in UTF-8.
// certificatesPage cuts the first three to put a comma in their place, so the separator cannot
// change here alone.
std::string periodWords(const RegisterPeriod& period) {
  if (period.from && period.to) return " · dal " + dateOfDay(*period.from) + " al " + dateOfDay(*period.to);
  if (period.from) return " · dal " + dateOfDay(*period.from);
  if (period.to) return " · fino al " + dateOfDay(*period.to);
  return {};
}

std::string heading(const ClassRegister& classRegister, const std::string& folderName,
                    const std::string& dateText, const std::string& what) {
  std::size_t archives = 0;
  // Counts every archive of the folder, unreadable ones too, and on a letter's page still those of
  // the whole class. Only pupils not started, who have no archive, are left out.
  for (const PupilSummary& pupil : classRegister.pupils) archives += pupil.listing != Listing::notStarted;
  return "<h1>" + escaped(what) + "</h1>\n<p class=\"sotto\">Cartella " + escaped(folderName) + " · " +
         std::to_string(archives) + (archives == 1 ? " alunno" : " alunni") +
         escaped(periodWords(classRegister.period)) + " · fatto il " + escaped(dateText) + "</p>\n";
}

std::string pageFor(const ClassRegister& classRegister, const Pupils& pupils, const std::string& folderName,
                    const std::string& dateText, const std::string& title) {
  std::string page = pageStart("Registro della classe - " + folderName) +
                     heading(classRegister, folderName, dateText, title);
  // Ends the page properly before the table, so an empty folder gives a complete document with a
  // message.
  if (pupils.empty()) return page + "<p>Nessun archivio di alunni (.rec) in questa cartella.</p>" + std::string(kPageEnd);
  addClassTable(page, pupils, "");
  addClassFacts(page, classRegister);
  addLegend(page);
  for (const PupilSummary* pupil : pupils)
    if (hasSection(*pupil)) addPupilSection(page, *pupil);
  return page + std::string(kPageEnd);
}

// The pointers lead into the register's own vector, so they hold only while that register lives
// and its list is not changed.
Pupils allPupils(const ClassRegister& classRegister) {
  Pupils pupils;
  for (const PupilSummary& pupil : classRegister.pupils) pupils.push_back(&pupil);
  return pupils;
}

// registro.html gives registro-a.html.
std::string letterPageName(const std::string& fileName, char letter) {
  // A dot counts as the start of an extension only after the last slash: "dati.v2/registro" has
  // none and gives "dati.v2/registro-a.html". The '#' group gets "altri" in place of a letter,
  // since a # in a link would start the anchor.
  std::size_t dot = fileName.rfind('.');
  std::size_t slash = fileName.rfind('/');
  std::string base = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? fileName : fileName.substr(0, dot);
  std::string extension = base.size() == fileName.size() ? ".html" : fileName.substr(dot);
  return base + "-" + (letter == '#' ? std::string("altri") : std::string(1, letter)) + extension;
}

// For links between pages that lie in the same folder: they name only the file, so the folder can
// be moved as a whole. The writer still gets the name with its path.
std::string withoutFolder(const std::string& fileName) {
  std::size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

}  // namespace

std::string registerPage(const ClassRegister& classRegister, const std::string& folderName,
                         const std::string& dateText) {
  return pageFor(classRegister, allPupils(classRegister), folderName, dateText, "Registro della classe");
}

// Up to the limit there is one page and one write. Beyond it the index takes fileName and each
// initial gets a page named after it. The first write that fails ends the work with false, and the
// remaining pages are not attempted.
bool writeRegisterPages(const ClassRegister& classRegister, const std::string& folderName,
                        const std::string& dateText, const std::string& fileName, const PageWriter& write) {
  if (classRegister.pupils.size() <= kMostPupilsOnOnePage)
    return write(fileName, registerPage(classRegister, folderName, dateText));
  // The map orders the initials, with '#' before the letters as in ASCII, so the "altri" group
  // leads the index. Within an initial the pupils keep the register's order, those to follow
  // first.
  std::map<char, Pupils> byLetter;
  for (const PupilSummary& pupil : classRegister.pupils) byLetter[initialLetter(pupil.name)].push_back(&pupil);
  // The index: who to follow, the class's facts and a page for each initial.
  std::string index = pageStart("Registro della classe - " + folderName) +
                      heading(classRegister, folderName, dateText, "Registro della classe");
  index += "<p>La classe è grande: ogni lettera iniziale ha la sua pagina.</p><p class=\"lettere\">";
  for (const auto& [letter, pupils] : byLetter)
    index += "<a href=\"" + escaped(withoutFolder(letterPageName(fileName, letter))) + "\">" +
             (letter == '#' ? std::string("altri") : std::string(1, static_cast<char>(letter - 'a' + 'A'))) +
             "</a> (" + std::to_string(pupils.size()) + ") ";
  index += "</p>\n<h2>Da seguire</h2>\n";
  Pupils toFollow;
  for (const PupilSummary& pupil : classRegister.pupils)
    if (!pupil.toFollow.empty()) toFollow.push_back(&pupil);
  if (toFollow.empty()) index += "<p>Nessuno.</p>";
  index += "<table class=\"classe\"><tbody>";
  // The target is worked out from the same initial, file name and anchor that the letter pages use
  // below, so the three must change together.
  for (const PupilSummary* pupil : toFollow)
    index += "<tr class=\"seguire\"><td><a href=\"" +
             escaped(withoutFolder(letterPageName(fileName, initialLetter(pupil->name)))) + "#" +
             anchorOf(*pupil) + "\">" + escaped(pupil->name) + "</a></td><td>" +
             escaped(toFollowText(*pupil)) + "</td></tr>";
  index += "</tbody></table>\n";
  addClassFacts(index, classRegister);
  addLegend(index);
  if (!write(fileName, index + std::string(kPageEnd))) return false;
  // The index is already handed over; its memory is given back before the letter pages, which are
  // built and written one at a time so that a big class is never held whole as text.
  index.clear();
  index.shrink_to_fit();
  for (const auto& [letter, pupils] : byLetter) {
    std::string title = "Registro della classe: " +
                        (letter == '#' ? std::string("altri nomi") : "lettera " + std::string(1, static_cast<char>(letter - 'a' + 'A')));
    if (!write(letterPageName(fileName, letter), pageFor(classRegister, pupils, folderName, dateText, title)))
      return false;
  }
  return true;
}

// One printed sheet for each pupil with a readable archive and at least one valid exercise in the
// period; the others are passed over without a word.
std::string certificatesPage(const ClassRegister& classRegister, const std::string& folderName,
                             const std::string& dateText) {
  std::string page = pageStart("Attestati - " + folderName);
  int count = 0;
  for (const PupilSummary& pupil : classRegister.pupils) {
    if (!hasSection(pupil) || pupil.exercises == 0) continue;
    ++count;
    std::vector<std::string> cells = registerCells(pupil);
    // The period follows a comma here, so the first three bytes of periodWords, its space and
    // middle dot, are dropped and its second space stays: " · dal ..." becomes ", dal ...".
    // Without a period nothing is added, not even the comma.
    page += "<section class=\"attestato\"><p class=\"titolo\">Attestato</p>"
            "<p>Si attesta che</p><p class=\"nome\">" + escaped(pupil.name) + "</p>"
            "<p>ha seguito il corso di dattilografia a dieci dita sulla tastiera italiana"
            + escaped(periodWords(classRegister.period).empty() ? std::string()
                                                                 : "," + periodWords(classRegister.period).substr(3)) +
            ", con " + escaped(std::to_string(pupil.exercises)) + " esercizi in " +
            escaped(std::to_string(std::lround(pupil.minutes))) + " minuti di pratica.</p>";
    if (pupil.lesson) page += "<p>Lezione raggiunta: " + escaped(cells[2]) + " di " + std::to_string(kLessonCount) + ".</p>";
    // A pupil of the DSA mode has no best result, so this line with its speed is left out of that
    // certificate.
    if (pupil.best) page += "<p>Risultato migliore: " + escaped(cells[3]) + " battute al minuto " +
                            escaped(withErrorsText(pupil.best->errors)) + ", il " + escaped(cells[5]) + ".</p>";
    // Rounded to a whole number, halves upwards: 96.5 is printed as 97.
    if (pupil.accuracyPercent) page += "<p>Precisione: " + escaped(std::to_string(std::lround(*pupil.accuracyPercent))) + "% dei tasti giusti.</p>";
    if (pupil.goal == GoalState::reached && classRegister.goal)
      page += "<p>Ha raggiunto l'obiettivo della classe: " + escaped(classGoalText(*classRegister.goal)) + ".</p>";
    page += "<p class=\"firma\"><span>" + escaped(dateText) + "</span><span>L'insegnante</span></p></section>\n";
  }
  // Without this a class with nobody to certify would print an empty sheet.
  if (count == 0) page += "<p>Nessun alunno con esercizi validi nel periodo.</p>";
  return page + std::string(kPageEnd);
}

}  // namespace quarvento
