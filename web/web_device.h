#pragma once
// The browser tab behind the console: the screen drawn by the page (web/site/screen.js) from
// the cells sent here, keys taken from the page's keyboard events (web/site/keys.js). The
// program runs on the page's own thread; ASYNCIFY suspends it in waitForEvent while the
// page awaits a key, a resize or the deadline, so nothing runs while nothing happens.

#include <string>

#include "console/device.h"
#include "console/screen.h"

namespace quarvento {

enum class WebStyle {
  standard,  // blinking cells blink by the console's redraws
  speech,    // nothing animates; the page's rows are a live region a screen reader reads
};

class WebDevice : public Device {
 public:
  explicit WebDevice(WebStyle style);

  void show(const Screen& screen) override;
  DeviceEvent waitForEvent(double deadline) override;
  double steadySeconds() override;
  bool blinksByRedraw() const override { return style_ == WebStyle::standard; }
  // The speech page takes the keys in a text field, where the reader's key echo says each.
  bool readerEchoesEveryKey() const override { return style_ == WebStyle::speech; }
  void setTabTaken(bool taken) override;
  // The page lays the phrase rows out anew over the screen (web/site/reading.js).
  void setReadingRows(const ReadingRows& rows) override;

 private:
  // One cell as the page has it.
  struct Look {
    char32_t glyph = 0;  // 0: never sent
    int foreground = 0;  // 16 and more: blinking
    int background = 0;
    bool operator==(const Look&) const = default;
  };

  static Look lookOf(const Cell& cell);

  WebStyle style_;
  Look sent_[kRows][kMaxColumns] = {};
  int sentWidth_ = 0;
};

}  // namespace quarvento
