#pragma once
// Steps the end-to-end tests take in the real programs, for the assertions of a test.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "tests/e2e/terminal_session.h"

namespace quarvento::e2e {

// The console's width until a pupil picks the half screen.
inline constexpr int kWidth = 40;
// The speech variant pauses for the synthesiser (title, greeting, menu title, lesson line);
// a key that waits cuts every pause short and is taken as typed.
inline constexpr TerminalSession::Duration kSpeechTimeout{20000};

// A pupil whose archive is in the folder, from the start to the main menu drawn to its end:
// the name typed as soon as the title shows, then an "x" the menu ignores, so the speech
// variant's pauses on the way end at once (the tests of those screens wait them out).
inline void startAtTheMenu(TerminalSession& session, std::string_view name) {
  ASSERT_TRUE(session.waitForText("Quarvento", kSpeechTimeout)) << session.screenText();
  session.type(name);
  session.type(keys::kEnter);
  session.type("x");
  ASSERT_TRUE(session.waitForText("Esci al DOS", kSpeechTimeout)) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
}

// Types the keys and waits until `shown` is on the screen and the screen is drawn to its end
// (within 10 s: the machine may be loaded).
inline void typeAndWait(TerminalSession& session, std::string_view keys, std::string_view shown) {
  session.type(keys);
  ASSERT_TRUE(session.waitForText(shown, TerminalSession::Duration{10000})) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
}

// Key by key at a pace a person types (a pasted phrase is no result); a letter of two bytes
// in UTF-8 (è, à...) is one key.
inline void typeLikeAPerson(TerminalSession& session, const std::string& utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    std::size_t length = (static_cast<unsigned char>(utf8[i]) & 0xE0) == 0xC0 ? 2 : 1;
    session.type(utf8.substr(i, length));
    i += length - 1;
    session.pump(std::chrono::milliseconds(60));
  }
}

}  // namespace quarvento::e2e
