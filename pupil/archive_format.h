#pragma once
// The pupil's archive file as bytes and as values: ten score rows, then the seven settings
// lines (beepMode, musicAfterScores, lessonNumber, scoreSignals, keyBlink, colourMonitor,
// fullScreen), code page 437, comma-separated fields, texts in double quotes, CR LF. The
// settings are numbers here and typed values in memory: this is the one place that turns
// one into the other.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pupil/pupil_record.h"

namespace quarvento {

struct ArchiveFault {
  enum class Kind {
    notANumber,  // a field that must be a number, or a whole number, is not one
    tooLarge,    // a number beyond what its value can hold or outside its limits
    endsEarly,   // the file ends inside a score row or inside the settings
  };
  Kind kind;
  int line;            // 1-based line of the file where reading stopped
  std::string detail;  // plain Italian (UTF-8); empty when the kind says it all
};

struct ArchiveReading {
  PupilRecord pupil;  // the table, the settings and the lesson read; the names as given
  // False when the file ends right after a score row: the rows after it, the settings and
  // the lesson are those given to the reading.
  bool hasSettings = false;
  std::optional<ArchiveFault> fault;  // when set, pupil is not to be used
};

// Reads the bytes of an archive; `before` supplies what a short file leaves unread.
ArchiveReading decodeArchive(std::string_view bytes, const PupilRecord& before);

// The 17 lines of the file, without their line ends.
std::vector<std::string> encodeArchive(const PupilRecord& pupil);

// What is wrong with a damaged archive, for a person (UTF-8): "riga 3: ...".
std::string describeFault(const ArchiveFault& fault);

}  // namespace quarvento
