/*
 * Reads and writes a pupil's archive: the rows of the score table, then seven numbers for the
 * settings and the lesson. decodeArchive takes the fields one after another from an ArchiveReader,
 * which throws FaultFound at the first that does not fit; the exception is caught there and handed
 * back as part of the reading. The fields have no names in the file, so encodeArchive and the
 * reading side must keep the same order.
 */
#include "pupil/archive_format.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "text/field_reader.h"
#include "text/number_text.h"

namespace quarvento {
namespace {

constexpr int kSmallest16Bit = -32768, kLargest16Bit = 32767;

std::string plainNumber(double value) { return shortestText(value); }

struct FaultFound {
  ArchiveFault fault;
};

// Fields in the order the file holds them; a value that does not fit stops the reading
// with what is wrong and where.
class ArchiveReader {
 public:
  // bytes_ is a view kept beside the field reader to count lines for the messages, so the bytes
  // must outlive the reader.
  explicit ArchiveReader(std::string_view bytes) : bytes_(bytes), fields_(bytes) {}

  bool atEnd() const { return fields_.atEnd(); }

  std::string text() {
    std::optional<std::string> value = fields_.readField();
    // fail never returns, so the value is there on the next line.
    if (!value) fail(ArchiveFault::Kind::endsEarly, "");
    return *value;
  }

  float real(const std::string& what) {
    double value = number();
    // Checked before the cast, because converting a double beyond the range of float is undefined.
    if (std::fabs(value) > FLT_MAX) fail(ArchiveFault::Kind::tooLarge, what, value, "è troppo grande");
    return static_cast<float>(value);
  }

  std::int16_t whole(const std::string& what) {
    double value = number();
    // Wholeness comes before range, so 2.5 is reported as not whole and 40000 as not fitting in 16
    // bits; only then is the narrowing cast exact.
    if (value != std::trunc(value))
      fail(ArchiveFault::Kind::notANumber, what, value, "non è un numero intero");
    if (value < kSmallest16Bit || value > kLargest16Bit)
      fail(ArchiveFault::Kind::tooLarge, what, value, "non sta in un intero a 16 bit");
    return static_cast<std::int16_t>(value);
  }

  std::int16_t wholeWithin(const std::string& what, int low, int high) {
    std::int16_t value = whole(what);
    if (value < low || value > high)
      fail(ArchiveFault::Kind::tooLarge, what, value,
           "è fuori dai limiti " + plainNumber(low) + "-" + plainNumber(high));
    return value;
  }

 private:
  // An empty field is 0.
  double number() {
    std::string field = text();
    if (field.empty()) return 0;
    // A leading plus is stepped over here and added back in the length check: "+12" reads 2
    // characters from position 1, which makes the full 3. In "12x" only 2 of 3 are read, and the
    // field is refused.
    std::size_t start = field[0] == '+' ? 1 : 0;
    NumberRead read = readNumber(std::string_view(field).substr(start), NumberForm::general);
    if (!read.ok || start + read.length != field.size() || !std::isfinite(read.value))
      fail(ArchiveFault::Kind::notANumber, "un numero atteso non c'è");
    return read.value;
  }

  int line() const {
    int line = 1;
    for (std::size_t i = 0; i < fields_.position() && i < bytes_.size(); ++i)
      if (bytes_[i] == '\n') ++line;
    return line;
  }

  [[noreturn]] void fail(ArchiveFault::Kind kind, std::string detail) {
    // The field that failed has been read up to its line end: its line is the one before.
    int where = line();
    std::size_t position = fields_.position();
    if (where > 1 && position > 0 && bytes_[position - 1] == '\n') --where;
    throw FaultFound{{.kind = kind, .line = where, .detail = std::move(detail)}};
  }

  [[noreturn]] void fail(ArchiveFault::Kind kind, const std::string& what, double value,
                         const std::string& why) {
    fail(kind, what + " (" + plainNumber(value) + ") " + why);
  }

  std::string_view bytes_;
  FieldReader fields_;
};

std::string scoreRowName(int row) { return " della riga " + plainNumber(row) + " dei record"; }

// The settings are numbers in the file. A number no screen writes means what it always
// meant to the exercise: the beep on right keys only at 1, the tone on wrong keys at any
// other number above 0; the tune, the signals and the blinking only at 1. It is written
// back as the number of that meaning.
BeepMode beepModeFromFile(float stored) {
  // So 1 beeps on every key, 2 or 0.5 on wrong keys only, 0 or -1 not at all.
  if (stored == 1) return BeepMode::everyKey;
  return stored > 0 ? BeepMode::wrongKeysOnly : BeepMode::off;
}

// The numbers chosen here must be read back by beepModeFromFile as the same mode.
double fileNumberOf(BeepMode mode) {
  switch (mode) {
    case BeepMode::everyKey: return 1;
    case BeepMode::wrongKeysOnly: return 2;
    case BeepMode::off: break;
  }
  return 0;
}

bool onInFile(std::int16_t stored) { return stored == 1; }

double fileNumberOf(bool on) { return on ? 1 : 0; }

// The order of these calls is the order of the file, with the lesson's number among the settings.
// Tune, signals and blinking accept any 16-bit whole number, while the monitor and the screen must
// be 0 or 1. A fault part way leaves the earlier ones already changed in the pupil.
void readSettings(ArchiveReader& reader, PupilRecord& pupil) {
  Settings& settings = pupil.settings;
  settings.beepMode = beepModeFromFile(reader.real("il segnale acustico"));
  settings.musicAfterScores = onInFile(reader.whole("la scelta della musichetta"));
  pupil.lessonNumber = reader.wholeWithin("il numero della lezione", 1, kLessonCount);
  settings.scoreSignals = onInFile(reader.whole("la scelta dei segnali sonori"));
  settings.keyBlink = onInFile(reader.whole("la scelta del lampeggio dei tasti"));
  settings.colourMonitor = onInFile(reader.wholeWithin("il tipo di monitor", 0, 1));
  settings.fullScreen = onInFile(reader.wholeWithin("la scelta dello schermo", 0, 1));
}

}  // namespace

ArchiveReading decodeArchive(std::string_view bytes, const PupilRecord& before) {
  // Starts from the record as it was, so whatever the file does not reach keeps its former value.
  ArchiveReading reading{.pupil = before, .hasSettings = false, .fault = std::nullopt};
  ArchiveReader reader(bytes);
  try {
    for (int row = 1; row <= kScoreRows; ++row) {
      ScoreEntry& entry = reading.pupil.scoreTable[row - 1];
      entry.speed = reader.real("la velocità" + scoreRowName(row));
      entry.date = reader.text();
      entry.errors = reader.real("il numero di errori" + scoreRowName(row));
      // A score row may hold lesson 0, unlike the pupil's own lesson, which starts from 1.
      entry.lesson = reader.wholeWithin("la lezione" + scoreRowName(row), 0, kLessonCount);
      // A file that ends after a complete row is accepted without a fault, with hasSettings left
      // false; ending inside a row is a fault. Rows not reached stay as in `before`.
      if (reader.atEnd()) return reading;
    }
    readSettings(reader, reading.pupil);
    // Set only once all seven numbers have been read, so a fault among them leaves it false.
    reading.hasSettings = true;
  } catch (FaultFound& found) {
    // The fields read before the fault stay in reading.pupil, so a caller must look at `fault`
    // before using it.
    reading.fault = std::move(found.fault);
  }
  return reading;
}

std::vector<std::string> encodeArchive(const PupilRecord& pupil) {
  std::vector<std::string> lines;
  for (const ScoreEntry& entry : pupil.scoreTable)
    lines.push_back(formatNumberBare(entry.speed) + ",\"" + entry.date + "\"," +
                    formatNumberBare(entry.errors) + "," + formatNumberBare(entry.lesson));
  const Settings& settings = pupil.settings;
  // Same order as readSettings. The elements of the list must share one type, hence the cast of
  // the lesson's number to double.
  for (double value : {fileNumberOf(settings.beepMode), fileNumberOf(settings.musicAfterScores),
                       static_cast<double>(pupil.lessonNumber), fileNumberOf(settings.scoreSignals),
                       fileNumberOf(settings.keyBlink), fileNumberOf(settings.colourMonitor),
                       fileNumberOf(settings.fullScreen)})
    lines.push_back(formatNumberBare(value));
  return lines;
}

std::string describeFault(const ArchiveFault& fault) {
  // This kind carries an empty detail, so its sentence is made here; the others bring their own
  // text after the line number.
  if (fault.kind == ArchiveFault::Kind::endsEarly)
    return "il file si interrompe a metà, alla riga " + plainNumber(fault.line);
  return "riga " + plainNumber(fault.line) + ": " + fault.detail;
}

}  // namespace quarvento
