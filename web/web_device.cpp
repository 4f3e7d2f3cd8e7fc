#include "web/web_device.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace quarvento {
namespace {

// What the page hands on from its queue (keys.js): the kinds of DeviceEvent, and a key as
// a Unicode character or a scan code.
enum PageEvent { kNone = 0, kCharacter = 1, kScan = 2, kResized = 3 };

// clang-format off
// Changed cells go as groups of four ints: row * 80 + column, glyph (Unicode), foreground
// (16 and more: blinking), background.
EM_JS(void, quarvento_js_show, (const int* cells, int count, int width, int border,
                                int cursorRow, int cursorColumn, int cursorVisible,
                                int blinkHidden), {
  Quarvento.screen.update(HEAP32.subarray(cells >> 2, (cells >> 2) + count * 4), width, border,
                          cursorRow, cursorColumn, cursorVisible !== 0, blinkHidden !== 0);
});
EM_JS(int, quarvento_js_take_event, (), { return Quarvento.keys.take(); });
EM_JS(int, quarvento_js_event_value, (), { return Quarvento.keys.taken.value; });
EM_JS(double, quarvento_js_event_seconds, (), { return Quarvento.keys.taken.seconds; });
// The screen cannot be seen: the tab hidden or too small, or a message over it.
EM_JS(int, quarvento_js_unseen, (), { return Quarvento.sight.unseen ? 1 : 0; });
// Resolves at the first event, when the screen can be seen again, or after timeoutMs
// (negative: never).
EM_ASYNC_JS(void, quarvento_js_wait, (double timeoutMs), { await Quarvento.keys.wait(timeoutMs); });
// The program's clock, which stands still while the screen cannot be seen.
EM_JS(double, quarvento_js_now_ms, (), { return Quarvento.sight.programMs(); });
EM_JS(void, quarvento_js_take_tab, (int taken), { Quarvento.keys.takeTab(taken !== 0); });
// The speech page has no phrase rows of its own.
EM_JS(void, quarvento_js_reading_rows, (int modelRow, int paleBlue), {
  if (Quarvento.reading) Quarvento.reading.setRows(modelRow, paleBlue !== 0 ? "azzurro" : "crema");
});
// clang-format on

// A key from the page: a character code page 437 lacks gives none.
Key keyOf(int kind, int value) {
  if (kind == kScan) return scanKey(static_cast<char>(value));
  std::optional<std::uint8_t> code = cp437::fromUnicode(static_cast<char32_t>(value));
  return code ? Key(static_cast<char>(*code)) : Key();
}

}  // namespace

WebDevice::WebDevice(WebStyle style) : style_(style) {}

void WebDevice::setTabTaken(bool taken) { quarvento_js_take_tab(taken ? 1 : 0); }

void WebDevice::setReadingRows(const ReadingRows& rows) {
  quarvento_js_reading_rows(rows.modelRow, rows.background == ReadingBackground::paleBlue ? 1 : 0);
}

WebDevice::Look WebDevice::lookOf(const Cell& cell) {
  return Look{.glyph = cp437::toUnicode(cell.code),
              .foreground = cell.foreground % (2 * kBlinkOffset),
              .background = cell.background % 16};
}

// Cells go with their blinking, and the blink phase with the screen: the page hides the
// blinking cells itself in the hidden phase, so a phase costs no cells and the page's text
// rows never flicker.
void WebDevice::show(const Screen& screen) {
  // A change of width redraws every cell: the page lays the screen out anew.
  if (screen.width != sentWidth_)
    for (auto& row : sent_) std::fill(std::begin(row), std::end(row), Look{});
  sentWidth_ = screen.width;
  std::vector<int> changed;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < screen.width; ++column) {
      Look look = lookOf(screen.cells[row][column]);
      if (look == sent_[row][column]) continue;
      sent_[row][column] = look;
      changed.insert(changed.end(), {row * kMaxColumns + column, static_cast<int>(look.glyph),
                                     look.foreground, look.background});
    }
  bool blinkHidden = style_ == WebStyle::standard && screen.blinkHidden;
  // In the speech style the cursor always shows where the console's is, as in the terminal.
  bool cursorVisible = style_ == WebStyle::speech || screen.cursorVisible;
  quarvento_js_show(changed.data(), static_cast<int>(changed.size() / 4), screen.width,
                    screen.border % 16, std::clamp(screen.cursorRow, 1, kRows),
                    std::clamp(screen.cursorColumn, 1, screen.width), cursorVisible ? 1 : 0,
                    blinkHidden ? 1 : 0);
}

// While the screen cannot be seen the program stands still, as in a terminal too small for
// it: its clock too (the page drops the keys typed meanwhile).
DeviceEvent WebDevice::waitForEvent(double deadline) {
  for (;;) {
    int kind = quarvento_js_take_event();
    switch (kind) {
      case kCharacter:
      case kScan: {
        Key key = keyOf(kind, quarvento_js_event_value());
        if (key.none()) continue;
        return DeviceEvent::keyTyped(key, quarvento_js_event_seconds());
      }
      case kResized: return DeviceEvent::resize();
      default: break;
    }
    bool unseen = quarvento_js_unseen() != 0;
    double now = steadySeconds();
    if (!unseen && now >= deadline) return DeviceEvent::timedOut();
    bool endless = unseen || (std::isinf(deadline) && deadline > 0);
    quarvento_js_wait(endless ? -1.0 : std::ceil((deadline - now) * 1000));
  }
}

double WebDevice::steadySeconds() { return quarvento_js_now_ms() / 1000; }

}  // namespace quarvento
