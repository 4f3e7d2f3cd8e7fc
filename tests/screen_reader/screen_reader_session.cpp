#include "tests/screen_reader/screen_reader_session.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace quarvento::screen_reader {

namespace {

constexpr const char* kFenrir = "/usr/bin/fenrir";

std::filesystem::path readerFolder() { return QUARVENTO_SCREEN_READER_DIR; }
std::filesystem::path shippedSettings() { return QUARVENTO_FENRIR_SETTINGS_DIR; }

// The settings a school installs, with the program, the speech command (which logs each
// utterance and takes as long as espeak-ng takes to say it) and the punctuation file of
// this tree in place of the installed ones. The program writes to its terminal as on a busy
// machine, where the reader may take in each piece of a screen alone.
e2e::TerminalSession::Options fenrirOptions(const std::filesystem::path& log) {
  std::string speak = (readerFolder() / "speak_utterance.sh").string();
  std::string program = std::string("/usr/bin/env LD_PRELOAD=") + QUARVENTO_LOADED_TERMINAL + " " +
                        e2e::programPath("quarventos");
  return {.program = kFenrir,
          .arguments = {"-e", "-s", (shippedSettings() / "quarventos.conf").string(), "-o",
                        "general#shell=" + program +
                            ";speech#genericSpeechCommand=" + speak + " fenrirText" +
                            ";general#punctuationProfile=" +
                            (shippedSettings() / "punteggiatura.conf").string()},
          .environment = {"QUARVENTO_SPEECH_LOG=" + log.string(), "QUARVENTO_SPEECH_PACE=1"}};
}

}  // namespace

bool fenrirInstalled() { return access(kFenrir, X_OK) == 0; }

ScreenReaderSession::ScreenReaderSession(const std::filesystem::path& folder)
    : log_(folder / "heard.log"), terminal_(fenrirOptions(folder / "heard.log")) {}

void ScreenReaderSession::readLog() {
  std::ifstream file(log_, std::ios::binary);
  if (!file) return;
  file.seekg(static_cast<std::streamoff>(logBytesRead_));
  std::string more((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  logBytesRead_ += more.size();
  partialLine_ += more;
  for (std::size_t end; (end = partialLine_.find('\n')) != std::string::npos;) {
    heard_.push_back(partialLine_.substr(0, end));
    partialLine_.erase(0, end + 1);
  }
}

std::optional<std::string> ScreenReaderSession::hearMatching(
    const std::function<bool(const std::string&)>& match, Duration timeout) {
  std::optional<std::string> found;
  terminal_.waitUntil(
      [&] {
        readLog();
        for (; next_ < heard_.size(); ++next_)
          if (match(heard_[next_])) {
            found = heard_[next_++];
            return true;
          }
        return false;
      },
      timeout);
  return found;
}

std::optional<std::string> ScreenReaderSession::hear(std::string_view text, Duration timeout) {
  return hearMatching([&](const std::string& said) { return said.find(text) != std::string::npos; },
                      timeout);
}

std::optional<std::string> ScreenReaderSession::hearWhole(std::string_view text, Duration timeout) {
  return hearMatching([&](const std::string& said) { return said == text; }, timeout);
}

std::optional<std::string> ScreenReaderSession::hearInOrder(
    std::initializer_list<std::string_view> texts, Duration timeout) {
  bool first = true;
  for (std::string_view text : texts) {
    if (!first) --next_;  // the utterance that held the text before may hold this one too
    first = false;
    if (!hear(text, timeout)) return std::string(text);
  }
  return std::nullopt;
}

void ScreenReaderSession::listen(Duration duration) {
  terminal_.pump(duration);
  readLog();
}

std::size_t ScreenReaderSession::heardCount() {
  readLog();
  return heard_.size();
}

Utterances ScreenReaderSession::heardSince(std::size_t mark) {
  readLog();
  return Utterances(heard_.begin() + static_cast<std::ptrdiff_t>(std::min(mark, heard_.size())),
                    heard_.end());
}

std::string ScreenReaderSession::transcript() {
  readLog();
  std::ostringstream text;
  text << "heard:\n";
  for (const std::string& said : heard_) text << "  [" << said << "]\n";
  text << "screen:\n" << terminal_.screenText();
  return text.str();
}

bool holdsBoxCharacters(std::string_view utf8) {
  // U+2500..U+257F are E2 94 80 .. E2 95 BF in UTF-8.
  for (std::size_t i = 0; i + 1 < utf8.size(); ++i)
    if (static_cast<unsigned char>(utf8[i]) == 0xE2 &&
        (static_cast<unsigned char>(utf8[i + 1]) == 0x94 || static_cast<unsigned char>(utf8[i + 1]) == 0x95))
      return true;
  return false;
}

}  // namespace quarvento::screen_reader
