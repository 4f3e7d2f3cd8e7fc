// A test program for the terminal device alone: a fixed screen of glyphs, colours and a
// blinking word on a 40-column console with a red border, and the codes of every key it
// reads, so that end-to-end tests can check what the device shows and what keys it hands on.
//   terminal_probe [speech]
// Keys: q ends, w switches to 80 columns, h hides the cursor, b keeps the program busy for
// five seconds without waiting, t lists "t:" and the milliseconds from its typing to its
// reading, s lists "s:" and the milliseconds from the s before to it on the device's steady
// clock; every key read is listed on row 6 as its codes ("149",
// "0:72" for a two-character key).

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "console/console.h"
#include "terminal/terminal_device.h"
#include "tests/support/memory_storage.h"

namespace quarvento {
namespace {

struct NoSound : SoundOutput {
  void queueNotes(Voice, const std::vector<Note>&) override {}
  void replaceNotes(Voice, const std::vector<Note>&) override {}
  double queuedSeconds(Voice) override { return 0; }
};

std::string decimal(int n) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, n);
  return std::string(digits, result.ptr);
}

std::string codesOf(Key key) {
  if (key.isScan()) return "0:" + decimal(static_cast<unsigned char>(key.scanCode()));
  return decimal(static_cast<unsigned char>(key.character()));
}

void drawProbeScreen(Console& console) {
  console.setColour(14, 1, 4);
  console.clearScreen();
  console.print("\x01\x02\x03\xc9\xcd\xbb\xb3\xc4\xdb");  // ☺☻♥╔═╗│─█
  for (int colour = 0; colour < 16; ++colour) {
    console.locate(2, colour + 1);
    console.setColour(colour, 7);
    console.print("#");
    console.locate(3, colour + 1);
    console.setColour(15, colour);
    console.print("o");
  }
  console.locate(4, 1);
  console.setColour(16 + 14, 1);
  console.print("BLINK");
  console.setColour(14, 1);
  console.print(" fisso");
  console.locate(5, 1);
  console.print("tasti:");
  console.locate(6, 1);
}

// Computes without a wait, as a program stuck in a loop would.
void keepBusy(std::chrono::seconds duration) {
  auto end = std::chrono::steady_clock::now() + duration;
  volatile unsigned long counter = 0;
  while (std::chrono::steady_clock::now() < end) counter = counter + 1;
}

int runProbe(TerminalStyle style) {
  TerminalDevice device(style);
  NoSound sound;
  MemoryStorage files;  // the probe touches no file
  Console console(device, sound, files);
  console.setWidth(40);
  drawProbeScreen(console);
  double lastS = 0;
  for (;;) {
    Key key = console.readKey();
    if (key.none()) continue;
    if (key == 't') {
      double delay = console.steadySeconds() - console.lastKeySeconds();
      console.print("t:" + decimal(static_cast<int>(std::min(255.0, delay * 1000))) + " ");
      continue;
    }
    if (key == 's') {
      double since = console.lastKeySeconds() - lastS;
      lastS = console.lastKeySeconds();
      console.print("s:" + decimal(static_cast<int>(std::min(99999.0, since * 1000))) + " ");
      continue;
    }
    if (key == 'q') return 0;
    if (key == 'w') {
      console.setWidth(80);
      drawProbeScreen(console);
      continue;
    }
    if (key == 'h') console.locate(console.cursorRow(), console.cursorColumn(), false);
    if (key == 'b') keepBusy(std::chrono::seconds(5));
    console.print(codesOf(key) + " ");
  }
}

}  // namespace
}  // namespace quarvento

int main(int argc, char** argv) {
  bool speech = argc > 1 && std::string_view(argv[1]) == "speech";
  try {
    return quarvento::runProbe(speech ? quarvento::TerminalStyle::speech
                                      : quarvento::TerminalStyle::standard);
  } catch (const quarvento::InputEnded& ending) {
    return 128 + ending.signalNumber;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
}
