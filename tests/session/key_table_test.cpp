/*
 * Checks the table that maps a character code to a place on the drawn keyboard, and the order in
 * which lessons bring in new keys. Expected places are literal triples of row, column and shift,
 * while two tests walk runs of codes from kFirstKeyCode upward. A test that needs the table loads
 * its own, so the tests can run in any order. Codes above 127 are code page 437 bytes, such as
 * 0x95 for ò.
 */
#include "session/key_table.h"

#include <gtest/gtest.h>

#include "keyboard/keyboard_picture.h"

namespace quarvento {
namespace {

struct PlaceCase {
  // An int rather than a char, so that a code such as 0x8A stays positive where char is signed.
  int code;
  // Row, column, then shift. One key can hold three characters: row 10, column 28 is è with shift
  // 0, é with shift 1 and the backquote with shift 2.
  KeyPlace expected;
};

TEST(KeyTable, CharactersLieOnTheirKeys) {
  const KeyTable table = loadKeyTable();
  const PlaceCase cases[] = {
      {'1', {8, 7, 0}},     {'!', {8, 7, 1}},     {'a', {12, 9, 0}},   {'A', {12, 9, 1}},
      {'?', {8, 27, 1}},    {'\'', {8, 27, 0}},   {'{', {8, 5, 1}},    {0x81, {8, 5, 1}},  // ü
      {'[', {8, 5, 2}},     {'\\', {8, 5, 2}},    {']', {10, 10, 2}},  {'`', {10, 28, 2}},
      {0x97, {12, 31, 0}},  {0x8A, {10, 28, 0}},  {0x82, {10, 28, 1}}, {0x8D, {8, 29, 0}},
      {0x95, {12, 27, 0}},  {0x85, {12, 29, 0}},  {'@', {12, 27, 1}},  {'#', {12, 29, 1}},
      {'<', {14, 8, 0}},    {'>', {14, 8, 1}},    {'-', {14, 28, 0}},  {'_', {14, 28, 1}},
      {'+', {10, 30, 0}},   {'*', {10, 30, 1}},   {'=', {8, 25, 1}},   {'^', {8, 29, 1}},
      {'z', {14, 10, 0}},   {'m', {14, 22, 0}},   {'p', {10, 26, 0}},  {152, {8, 5, 1}},
      // The keyboard types ç with Shift on ò; the picture has always shown it left of 1.
      {0x87, {8, 5, 1}},    {'|', {8, 5, 1}},     {'~', {8, 5, 1}},    {';', {14, 24, 1}},
  };
  for (const PlaceCase& c : cases) {
    KeyPlace place = keyPlace(table, c.code);
    EXPECT_EQ(place.row, c.expected.row) << "code " << c.code;
    EXPECT_EQ(place.column, c.expected.column) << "code " << c.code;
    EXPECT_EQ(place.shift, c.expected.shift) << "code " << c.code;
  }
}

TEST(KeyTable, EveryEntryIsAKeyOfThePicture) {
  const KeyTable table = loadKeyTable();
  for (int code = kFirstKeyCode; code <= kLastKeyCode; ++code) {
    KeyPlace place = keyPlace(table, code);
    // Digits lie on row 8 and letters on rows 10, 12 and 14; the odd rows between hold no key.
    EXPECT_TRUE(place.row == 8 || place.row == 10 || place.row == 12 || place.row == 14)
        << "code " << code;
    EXPECT_GE(place.column, 5) << "code " << code;
    EXPECT_LE(place.column, 31) << "code " << code;
    EXPECT_GE(place.shift, 0) << "code " << code;
    EXPECT_LE(place.shift, 2) << "code " << code;
  }
}

// The ù key is drawn with the blank keys: no code the entry loop draws lies there.
TEST(KeyTable, OnlyCodesBeyondTheDrawnEntriesLieOnTheUGraveKey) {
  const KeyTable table = loadKeyTable();
  // Stopping at 'z' leaves out 0x97, which does lie at row 12, column 31.
  for (int code = kFirstKeyCode; code <= 'z'; ++code) {
    KeyPlace place = keyPlace(table, code);
    EXPECT_FALSE(place.row == 12 && place.column == 31) << "code " << code;
  }
}

TEST(KeyTable, ShiftedCapitalsPairWithTheShiftOfTheOtherHand) {
  const KeyTable table = loadKeyTable();
  // The Shift key belongs to the hand that does not type the character. B, G and T are the left
  // hand's last keys, so they give false, and their neighbours N, H and Y give true.
  const struct {
    char character;
    bool leftShift;
  } cases[] = {{'A', false}, {'Q', false}, {'B', false}, {'G', false}, {'T', false},
               {'&', false}, {'!', false}, {'N', true},  {'U', true},  {'P', true},
               {'H', true},  {'Y', true},  {'/', true},  {'(', true},  {'^', true},
               {'?', true}};
  for (const auto& c : cases)
    EXPECT_EQ(pairsWithLeftShift(keyPlace(table, c.character)), c.leftShift) << c.character;
}

TEST(KeyOrder, LessonsIntroduceOneKeyAfterAnother) {
  // A lesson's new key joins the known keys of the next: b is new in lesson 17 and ends the known
  // keys of lesson 18. Lesson 1 has five known keys and no new one, and lessons 26 to 28 have
  // neither.
  const struct {
    int lesson;
    std::string newKey;
    std::string knownKeys;
  } cases[] = {
      {1, "", "asdfl"},
      {2, "g", "asdfl"},
      {17, "b", "asdflghioeprtuncmzqv"},
      {18, "\x95", "asdflghioeprtuncmzqvb"},
      {20, "\x97", "asdflghioeprtuncmzqvb\x95\x85"},
      {22, "\x8D", "asdflghioeprtuncmzqvb\x95\x85\x97\x8A"},
      {23, ",", "asdflghioeprtuncmzqvb\x95\x85\x97\x8A\x8D"},
      {24, ".", "asdflghioeprtuncmzqvb\x95\x85\x97\x8A\x8D,"},
      {25, "'", "asdflghioeprtuncmzqvb\x95\x85\x97\x8A\x8D,."},
      {26, "", ""},
      {27, "", ""},
      {28, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(newKey(c.lesson), c.newKey) << "lesson " << c.lesson;
    EXPECT_EQ(knownKeys(c.lesson), c.knownKeys) << "lesson " << c.lesson;
  }
}

TEST(KeyOrder, EveryLessonKeyIsTypedWithoutShift) {
  const KeyTable table = loadKeyTable();
  // Without the cast, ò (0x95) would reach the table as -107 where char is signed.
  for (char key : keyOrder)
    EXPECT_EQ(keyPlace(table, static_cast<unsigned char>(key)).shift, 0) << key;
}

}  // namespace
}  // namespace quarvento
