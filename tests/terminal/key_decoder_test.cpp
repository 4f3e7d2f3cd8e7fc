/*
 * Feeds terminal bytes to a KeyDecoder and compares the keys it gives with those expected. Most
 * tests follow the same path: feed returns the keys that are complete and holds back a sequence or
 * letter that is not, pending tells whether something is held, and expire says the input has gone
 * quiet and settles the rest. One table of byte strings and keys serves two tests, first fed whole
 * and then cut in two at every place. The last tests turn to input no keyboard would send: random
 * bytes and a sequence that is far too long.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "console/key.h"

namespace quarvento {
namespace {

using Keys = std::vector<Key>;

Key key(int code) { return Key(static_cast<char>(code)); }

// The expire at the end is needed for input that stops halfway, whose keys would otherwise stay in
// the decoder; its keys come after those of feed.
Keys decodeAll(std::string_view bytes) {
  KeyDecoder decoder;
  Keys keys = decoder.feed(bytes);
  for (Key k : decoder.expire()) keys.push_back(k);
  return keys;
}

struct Case {
  const char* name;
  // A std::string rather than a C string, so that a row can hold a NUL, its length then given by
  // hand.
  std::string bytes;
  Keys keys;
};

// Built on the first call and then shared; rows that end in an unfinished sequence would also be
// valid, since both users of the table finish with expire.
const std::vector<Case>& cases() {
  static const std::vector<Case> kCases{
      {"letters", "aZ 1", {'a', 'Z', ' ', '1'}},
      {"italian vowels", "òàùèìé", {key(149), key(133), key(151), key(138), key(141), key(130)}},
      {"other code page 437 letters", "çÇ£", {key(135), key(128), key(156)}},
      {"enter from CR", "\r", {key(13)}},
      {"enter from LF", "\n", {key(13)}},
      {"CR LF is one enter", "a\r\nb", {'a', key(13), 'b'}},
      {"two CRs are two enters", "\r\r", {key(13), key(13)}},
      {"two LFs are two enters", "\n\n", {key(13), key(13)}},
      {"backspace from DEL", "\x7f", {key(8)}},
      {"backspace from BS", "\b", {key(8)}},
      {"tab stays", "\t", {key(9)}},
      {"a lone NUL gives nothing", std::string("\0x", 2), {'x'}},
      {"cursor keys", "\x1b[A\x1b[B\x1b[D\x1b[C",
       {scanKey(scan::kUp), scanKey(scan::kDown), scanKey(scan::kLeft), scanKey(scan::kRight)}},
      {"cursor keys in application mode", "\x1bOA\x1bOD", {scanKey(scan::kUp), scanKey(scan::kLeft)}},
      {"home and end", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {scanKey(scan::kHome), scanKey(scan::kEnd), scanKey(scan::kHome), scanKey(scan::kEnd),
        scanKey(scan::kHome), scanKey(scan::kEnd), scanKey(scan::kHome), scanKey(scan::kEnd)}},
      {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {scanKey(scan::kInsert), scanKey(scan::kDelete), scanKey(scan::kPageUp),
        scanKey(scan::kPageDown)}},
      {"F1 to F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {scanKey(59), scanKey(60), scanKey(61), scanKey(62)}},
      {"F1 to F4, VT220 form", "\x1b[11~\x1b[14~", {scanKey(59), scanKey(62)}},
      {"F5 to F12", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       {scanKey(63), scanKey(64), scanKey(68), scanKey(scan::kF11), scanKey(scan::kF12)}},
      {"Linux console F1 and F5", "\x1b[[A\x1b[[E", {scanKey(59), scanKey(63)}},
      {"modifiers are ignored", "\x1b[1;5C\x1b[1;2P\x1b[3;5~",
       {scanKey(scan::kRight), scanKey(59), scanKey(scan::kDelete)}},
      {"keypad in application mode", "\x1bOM\x1bOq\x1bOk", {key(13), '1', '+'}},
      {"unknown sequences give nothing", "\x1b[I\x1b[200~\x1b[?1;2c\x1b[99~\x1b[5A\x1bOZx", {'x'}},
      {"esc then a letter", "\x1bx", {key(27), 'x'}},
      {"esc esc then a cursor key", "\x1b\x1b\x1b[A", {key(27), key(27), scanKey(scan::kUp)}},
      {"a broken sequence is esc and what was typed", "\x1b[1\ra", {key(27), '[', '1', key(13), 'a'}},
      {"stray continuation bytes", "\x80\xbf" "a", {'a'}},
      {"a cut character before a letter", "\xc3" "a", {'a'}},
      {"overlong, surrogate, too large, invalid leads", "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xff\xfe",
       {}},
      {"characters code page 437 lacks give nothing", "€ł→b", {key(26), 'b'}},
      {"mouse reports of a terminal left in mouse mode", "\x1b[M !!\x1b[<0;10;5M\x1b[<0;10;5mx", {'x'}},
  };
  return kCases;
}

TEST(KeyDecoder, DecodesEveryKindOfKey) {
  for (const Case& c : cases()) EXPECT_EQ(decodeAll(c.bytes), c.keys) << c.name;
}

// Terminals may hand a key over in pieces: every place a sequence is cut gives the same keys.
TEST(KeyDecoder, AKeyCutAnywhereGivesTheSameKeys) {
  for (const Case& c : cases()) {
    // Both pieces have at least one byte: a cursor key of 3 bytes is cut after 1 and after 2. No
    // expire comes between them, so the decoder must carry its state from one feed to the next.
    // That includes a CR whose LF arrives in the second piece, which must still be one enter.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder decoder;
      Keys keys = decoder.feed(std::string_view(c.bytes).substr(0, cut));
      for (Key k : decoder.feed(std::string_view(c.bytes).substr(cut))) keys.push_back(k);
      for (Key k : decoder.expire()) keys.push_back(k);
      EXPECT_EQ(keys, c.keys) << c.name << ", cut after byte " << cut;
    }
  }
}

TEST(KeyDecoder, EscAloneWaitsUntilTheInputIsQuiet) {
  KeyDecoder decoder;
  // An Esc may be the first byte of a cursor key, so feed cannot give it out yet; only quiet tells
  // the two apart.
  EXPECT_EQ(decoder.feed("\x1b"), Keys{});
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decoder.expire(), Keys{key(27)});
  EXPECT_FALSE(decoder.pending());
  // The Esc was handed over once and is gone: a second quiet gives nothing.
  EXPECT_EQ(decoder.expire(), Keys{});
}

TEST(KeyDecoder, HalfASequenceCompletesWithItsSecondHalf) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.feed("\x1b["), Keys{});
  EXPECT_EQ(decoder.feed("6"), Keys{});
  // One feed can finish a held sequence and go on to plain text, with the keys in the order of
  // their bytes.
  EXPECT_EQ(decoder.feed("~a"), (Keys{scanKey(scan::kPageDown), 'a'}));
  EXPECT_FALSE(decoder.pending());
}

// Over a slow link the rest of a cursor key can come after the quiet that made its Esc a key.
TEST(KeyDecoder, ACursorKeyWhoseRestComesLateIsStillThatKey) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.feed("\x1b"), Keys{});
  EXPECT_EQ(decoder.expire(), Keys{key(27)});
  // The Esc has already been given out as a key, yet the bracket is held, as it may continue that
  // Esc. The program thus sees Esc and then the cursor key, but no stray "[" and "A".
  EXPECT_EQ(decoder.feed("["), Keys{});
  EXPECT_EQ(decoder.feed("A"), Keys{scanKey(scan::kUp)});
  // The expired Esc is good for one sequence only, so the same two bytes now come out as
  // characters.
  EXPECT_EQ(decoder.feed("[A"), (Keys{'[', 'A'}));  // typed on their own, they are text
}

// On a terminal of a one-byte charset an Italian keyboard's letters are one byte each.
TEST(KeyDecoder, ReadsTheLettersOfALatinTerminal) {
  // Both charsets have these letters at the same bytes, so one expectation serves them: 0xf2 is ò
  // and becomes 149 in the program's code page.
  for (TerminalCharset charset : {TerminalCharset::latin1, TerminalCharset::latin9}) {
    KeyDecoder decoder(charset);
    EXPECT_EQ(decoder.feed("Nicol\xf2 \xe0\xf9\xe8\xec\xe9\xe7\xa3\x1b[A"),
              (Keys{'N', 'i', 'c', 'o', 'l', key(149), ' ', key(133), key(151), key(138), key(141),
                    key(130), key(135), key(156), scanKey(scan::kUp)}));
  }
  // The literal is in two parts because "a" is a hex digit and would otherwise be read as part of
  // the escape.
  EXPECT_EQ(KeyDecoder(TerminalCharset::latin9).feed("\xa4" "a"), Keys{'a'});  // the euro sign: none
}

TEST(KeyDecoder, HalfASequenceLeftAloneIsEscAndItsCharacters) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.feed("\x1b[2"), Keys{});
  // All that was held comes out, Esc first, so characters typed after a real Esc are not lost.
  EXPECT_EQ(decoder.expire(), (Keys{key(27), '[', '2'}));
}

TEST(KeyDecoder, HalfACharacterLeftAloneIsDropped) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.feed("\xc3"), Keys{});
  // Unlike a broken escape sequence, the first byte of a two-byte letter stands for nothing typed,
  // so it gives no key.
  EXPECT_EQ(decoder.expire(), Keys{});
  EXPECT_EQ(decoder.feed("\xb2"), Keys{});  // its tail, arriving late, is no key either
  EXPECT_EQ(decoder.feed("\xc3\xb2"), Keys{key(149)});
}

// True for a character other than NUL or for a scan code in the set; a key that is neither fails.
bool isValidKey(Key k) {
  static const std::set<int> kScanCodes{72, 80, 75, 77, 71, 79, 73, 81, 82, 83, 59, 60, 61,
                                        62, 63, 64, 65, 66, 67, 68, 133, 134};
  if (k.isCharacter()) return k.character() != '\0';
  // The cast keeps the codes 133 and 134 positive; in a signed char they would be negative and
  // never found in the set.
  return k.isScan() && kScanCodes.count(static_cast<unsigned char>(k.scanCode()));
}

// Whatever the bytes, the decoder hands on only keys the program knows and never holds
// more than one sequence's worth of bytes.
TEST(KeyDecoder, RandomBytesGiveOnlyValidKeys) {
  // The seed is fixed, so with the same standard library a failing round number leads back to the
  // same bytes.
  std::mt19937 random(20260423);
  std::uniform_int_distribution<int> byte(0, 255), chunk(1, 12), kind(0, 3);
  // One decoder for all rounds, so what one chunk leaves unfinished meets the next.
  KeyDecoder decoder;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    for (int n = chunk(random); n > 0; --n) {
      // Mostly bytes that start or continue keys, so that sequences really form.
      static constexpr char kInteresting[] = {'\x1b', '[', 'O', '1', ';', '~', 'A', '\xc3', '\xb2', '\r'};
      // One byte in four is drawn from all 256 values, the others from the ten above.
      bytes += kind(random) == 0 ? static_cast<char>(byte(random))
                                 : kInteresting[byte(random) % sizeof kInteresting];
    }
    // Every seventh round, from round 0 on, the input goes quiet instead and the chunk just drawn
    // is not fed.
    Keys keys = round % 7 == 0 ? decoder.expire() : decoder.feed(bytes);
    for (Key k : keys) ASSERT_TRUE(isValidKey(k)) << "round " << round;
  }
  for (Key k : decoder.expire()) EXPECT_TRUE(isValidKey(k));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, ANeverEndingSequenceIsDroppedNotHeld) {
  KeyDecoder decoder;
  // The overlong sequence vanishes up to and including its final "~", with none of its digits
  // given out as typed text, and the "b" after it is read as usual.
  EXPECT_EQ(decoder.feed("\x1b[" + std::string(100, '1') + "~b"), Keys{'b'});
  EXPECT_FALSE(decoder.pending());
}

}  // namespace
}  // namespace quarvento
