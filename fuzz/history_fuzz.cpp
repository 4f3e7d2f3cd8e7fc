// Any history content is read line by line without fault: what is read is written again as
// one bounded line that reads back the same, and the register summarises it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pupil/history_format.h"
#include "register/class_register.h"

namespace {

using namespace quarvento;

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  HistoryReading reading = decodeHistory(bytes);
  for (const HistoryEntry& entry : reading.entries) {
    std::string line = encodeHistoryLine(entry);
    require(line.find('\n') == line.size() - 1);
    auto back = decodeHistoryLine(std::string_view(line).substr(0, line.size() - 2));
    require(back.has_value());
    // Seconds are kept to the hundredth, the name to 80 bytes, the wrong keys to the first ones.
    require(std::fabs(back->seconds - entry.seconds) <= 0.005 + 1e-9);
    HistoryEntry same = *back;
    same.seconds = entry.seconds;
    if (entry.wrongKeys.size() <= kMaxWrongKeysKept && entry.pupilName.size() <= 80)
      require(same == entry);
  }
  PupilSummary pupil = summarizePupil("Fuzz.rec", bytes, bytes);
  // A line whose date is no real day is left out as damaged.
  int undated = 0;
  for (const HistoryEntry& entry : reading.entries) undated += !dayNumber(entry.date).has_value();
  require(pupil.exercises + pupil.invalidResults + undated == static_cast<int>(reading.entries.size()));
  return 0;
}
