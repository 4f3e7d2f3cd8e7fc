#include "sound/music.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "text/cp437.h"

namespace quarvento {

namespace {

constexpr int kMaxOctave = 6;
constexpr int kMaxLength = 64;
constexpr int kMinTempo = 32, kMaxTempo = 255;
constexpr int kMaxNoteNumber = 84;

// Semitones of the white keys C D E F G A B, by letter from A.
constexpr int kLetterSemitone[] = {9, 11, 0, 2, 4, 5, 7};

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A sign is allowed only where a black key lies beside the white one.
constexpr bool hasSharp(char letter) { return letter != 'E' && letter != 'B'; }
constexpr bool hasFlat(char letter) { return letter != 'C' && letter != 'F'; }

// The pitch of a semitone (0 for C .. 11 for B) in an octave (0 to 6; 2 starts at middle C).
double noteFrequencyHz(int octave, int semitone) {
  return 440.0 * std::pow(2.0, (12 * octave + semitone - 33) / 12.0);
}

double wholeNoteMs(int tempo) { return 240000.0 / tempo; }

Note articulated(double frequencyHz, double durationMs, Articulation articulation) {
  double soundShare = articulation == Articulation::legato     ? 1.0
                      : articulation == Articulation::staccato ? 0.75
                                                               : 0.875;
  double soundMs = durationMs * soundShare;
  return Note{.frequencyHz = frequencyHz, .soundMs = soundMs, .silenceMs = durationMs - soundMs};
}

Note rest(double durationMs) {
  return Note{.frequencyHz = 0, .soundMs = 0, .silenceMs = durationMs};
}

// Reads one string; every command either succeeds or records where it failed.
class MusicReader {
 public:
  MusicReader(std::string_view text, MusicState& state) : text_(text), state_(state) {}

  ParsedMusic read() {
    while (peek() != '\0') {
      std::size_t at = position_;
      char command = take();
      if (!runCommand(command, at)) break;
    }
    return std::move(result_);
  }

 private:
  // The next character other than a blank, in upper case; '\0' at the end.
  char peek() {
    while (position_ < text_.size() && text_[position_] == ' ') ++position_;
    return position_ < text_.size() ? cp437::upperCase(text_[position_]) : '\0';
  }

  char take() {
    char c = peek();
    if (c != '\0') ++position_;
    return c;
  }

  bool fail(std::size_t at) {
    result_.errorPosition = static_cast<int>(at);
    return false;
  }

  // Decimal digits, blanks between them allowed; none gives nothing.
  std::optional<int> number() {
    if (!isDigit(peek())) return std::nullopt;
    int value = 0;
    while (isDigit(peek())) {
      // Anything this large is out of every range; stop growing before it overflows.
      if (value < 100000)
        value = value * 10 + (take() - '0');
      else
        take();
    }
    return value;
  }

  // A number that must be there and lie in [low, high], stored in `value`.
  bool requiredNumber(int low, int high, int& value) {
    peek();
    std::size_t at = position_;
    std::optional<int> n = number();
    if (!n || *n < low || *n > high) return fail(at);
    value = *n;
    return true;
  }

  bool runCommand(char command, std::size_t at) {
    if (command >= 'A' && command <= 'G') return readNote(command);
    switch (command) {
      case 'O': return requiredNumber(0, kMaxOctave, state_.octave);
      case 'L': return requiredNumber(1, kMaxLength, state_.length);
      case 'T': return requiredNumber(kMinTempo, kMaxTempo, state_.tempo);
      case '>': state_.octave = std::min(state_.octave + 1, kMaxOctave); return true;
      case '<': state_.octave = std::max(state_.octave - 1, 0); return true;
      case 'P': return readPause();
      case 'N': return readNoteNumber();
      case 'M': return readMode();
      default: return fail(at);
    }
  }

  bool readNote(char letter) {
    int semitone = kLetterSemitone[letter - 'A'];
    char sign = peek();
    if (sign == '#' || sign == '+' || sign == '-') {
      bool sharp = sign != '-';
      if (sharp ? !hasSharp(letter) : !hasFlat(letter)) return fail(position_);
      take();
      semitone += sharp ? 1 : -1;
    }
    int length = 0;
    if (isDigit(peek()) && !requiredNumber(0, kMaxLength, length)) return false;
    if (length == 0) length = state_.length;
    std::optional<double> durationMs = dottedDuration(length);
    if (!durationMs) return false;
    sound(articulated(noteFrequencyHz(state_.octave, semitone), *durationMs, state_.articulation));
    return true;
  }

  bool readPause() {
    int length = 0;
    if (!requiredNumber(0, kMaxLength, length)) return false;
    if (length == 0) return true;
    std::optional<double> durationMs = dottedDuration(length);
    if (!durationMs) return false;
    sound(rest(*durationMs));
    return true;
  }

  // The duration of a 1/length note and the dots after it; a dot that would make it
  // longer than any note may last is an error at that dot.
  std::optional<double> dottedDuration(int length) {
    double durationMs = wholeNoteMs(state_.tempo) / length;
    while (peek() == '.') {
      std::size_t at = position_;
      take();
      durationMs *= 1.5;
      if (durationMs > kLongestNoteMs) {
        fail(at);
        return std::nullopt;
      }
    }
    return durationMs;
  }

  bool readNoteNumber() {
    int n = 0;
    if (!requiredNumber(0, kMaxNoteNumber, n)) return false;
    double durationMs = wholeNoteMs(state_.tempo) / state_.length;
    if (n == 0)
      sound(rest(durationMs));
    else
      sound(articulated(noteFrequencyHz((n - 1) / 12, (n - 1) % 12), durationMs,
                        state_.articulation));
    return true;
  }

  bool readMode() {
    peek();
    std::size_t at = position_;
    switch (take()) {
      case 'N': state_.articulation = Articulation::normal; return true;
      case 'L': state_.articulation = Articulation::legato; return true;
      case 'S': state_.articulation = Articulation::staccato; return true;
      case 'F': state_.background = false; return true;
      case 'B': state_.background = true; return true;
      default: return fail(at);
    }
  }

  void sound(Note note) { result_.notes.push_back(note); }

  std::string_view text_;
  std::size_t position_ = 0;
  MusicState& state_;
  ParsedMusic result_;
};

}  // namespace

ParsedMusic parseMusic(std::string_view music, MusicState& state) {
  return MusicReader(music, state).read();
}

}  // namespace quarvento
