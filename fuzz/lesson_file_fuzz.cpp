// Any lesson file content is read into at most 40 phrases or refused as a console failure.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console_error.h"
#include "console/text_file.h"
#include "session/lesson_phrases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  quarvento::TextFile file = quarvento::TextFile::fromBytes("LIV01.FRA", bytes);
  try {
    quarvento::LessonPhrases read = quarvento::readPhrases(file);
    if (read.phraseCount() < 1 || read.phraseCount() > quarvento::kMaxPhrases) std::abort();
    for (const std::string& phrase : read.phrases)
      if (phrase.size() > bytes.size()) std::abort();
  } catch (const quarvento::ConsoleError& failure) {
    if (failure.errorNumber != quarvento::error::kInputPastEnd) std::abort();
  }
  return 0;
}
