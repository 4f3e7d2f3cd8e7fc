#pragma once
// quarventos as a blind pupil hears it: the program runs under Fenrir, the terminal screen
// reader, in its pseudo-terminal mode with the settings shipped for schools
// (packaging/fenrir), itself on a pseudo-terminal of the
// test; every utterance Fenrir hands to its speech command lands as one line in a log,
// which the test reads back. Waits give up after generous timeouts, so a loaded machine
// only makes a test slower.
//
//   ScreenReaderSession reader(folder.path());
//   ASSERT_TRUE(reader.hear("Come ti chiami?"));
//   std::size_t mark = reader.heardCount();
//   reader.type("M");
//   ASSERT_TRUE(reader.hear("M"));
//   EXPECT_EQ(reader.heardSince(mark), (Utterances{"M"}));

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/terminal_session.h"

namespace quarvento::screen_reader {

using Utterances = std::vector<std::string>;
using Duration = std::chrono::milliseconds;

inline constexpr Duration kHearingTimeout{30000};

// True when Fenrir is installed here (the install step of the build puts it in).
bool fenrirInstalled();

class ScreenReaderSession {
 public:
  // Starts quarventos in `folder`, where its archives and lesson files are.
  explicit ScreenReaderSession(const std::filesystem::path& folder);

  void type(std::string_view keys) { terminal_.type(keys); }

  // Waits for the first utterance after the last one heard by a wait that holds `text`
  // (UTF-8; the whole utterance with `whole`). Answers the utterance, or nothing in time.
  std::optional<std::string> hear(std::string_view text, Duration timeout = kHearingTimeout);
  std::optional<std::string> hearWhole(std::string_view text, Duration timeout = kHearingTimeout);
  std::optional<std::string> hearMatching(const std::function<bool(const std::string&)>& match,
                                          Duration timeout = kHearingTimeout);
  // Waits for the texts in order, each in the utterance that held the one before it or in
  // a later one (a screen drawn at once is read as one utterance). Answers the missing text,
  // or nothing when all were heard.
  std::optional<std::string> hearInOrder(std::initializer_list<std::string_view> texts,
                                         Duration timeout = kHearingTimeout);
  // Takes in what is said for a while, for checks that something is not said.
  void listen(Duration duration);

  std::size_t heardCount();
  Utterances heardSince(std::size_t mark);
  // Everything heard so far, one utterance a line, for failure messages.
  std::string transcript();

  e2e::TerminalSession& terminal() { return terminal_; }

 private:
  void readLog();

  std::filesystem::path log_;
  e2e::TerminalSession terminal_;
  Utterances heard_;
  std::size_t logBytesRead_ = 0;
  std::string partialLine_;
  std::size_t next_ = 0;  // the first utterance a wait looks at
};

// Box-drawing characters (U+2500 to U+257F), which a reader would name or skip.
bool holdsBoxCharacters(std::string_view utf8);

}  // namespace quarvento::screen_reader
