/*
 * Holds the behaviour asked of every storage as plain functions, each of which works on the
 * storage of the Place it is given. A case reports by throwing: the expect helpers throw a Fault
 * at the first thing that is wrong, skipUnless throws a Skip when the place cannot arrange what
 * the case needs, and a normal return is a pass. run turns each of these into an Outcome. Every
 * case needs an empty place of its own, since names such as Giulia.rec and Marco.rec come back in
 * several cases and some expect them not to be there yet.
 */
#include "tests/support/storage_contract.h"

#include <cstdio>
#include <initializer_list>

#include "console/console_error.h"

namespace quarvento::contract {
namespace {

// Fault and Skip are plain structs, not ConsoleErrors, so errorOf lets them through to run when
// they are thrown inside a call it watches.
struct Fault {
  std::string message;
};
struct Skip {
  std::string why;
};

// Bytes as a reader of the report can tell them apart, shortened.
std::string shown(std::string_view bytes) {
  std::string text = "\"";
  // Read as unsigned so that code page letters compare as 128 to 255 and are written as codes: the
  // byte 0x95 comes out as \x95. Quotes and backslashes are coded too, so a backslash in the
  // report is always the start of a code.
  for (unsigned char c : bytes.substr(0, 60)) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      text += code;
    }
  }
  // The full size is added only when bytes were left out; 60 bytes or fewer are shown whole.
  if (bytes.size() > 60) text += "... (" + std::to_string(bytes.size()) + " bytes)";
  return text + "\"";
}

void expect(bool holds, const std::string& what) {
  if (!holds) throw Fault{what};
}

void expectBytes(std::string_view actual, std::string_view expected, const std::string& what) {
  if (actual != expected) throw Fault{what + ": " + shown(actual) + ", expected " + shown(expected)};
}

// The console error number a call fails with, 0 when it does not fail.
int errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ConsoleError& failure) {
    return failure.errorNumber;
  }
  return 0;
}

// A call that succeeds counts as error 0, so "error 0, expected 53" in a report means that nothing
// was thrown. Exceptions other than ConsoleError are not compared here and pass on to run.
void expectError(int number, const std::function<void()>& call, const std::string& what) {
  int got = errorOf(call);
  if (got != number) throw Fault{what + ": error " + std::to_string(got) + ", expected " + std::to_string(number)};
}

// Called before the checks that depend on the arrangement, as a Skip ends the case at once and
// what follows it is not tried.
void skipUnless(bool arranged, const std::string& why) {
  if (!arranged) throw Skip{why};
}

// All 256 byte values, then 8 bytes of text: 264 in all. NUL, CR and LF are among them, so a
// storage that stops at a NUL or translates line ends is caught. The CR LF at the end matters to
// the append in the accented name case, which counts on a finished last line.
std::string everyByte() {
  std::string bytes;
  for (int code = 0; code < 256; ++code) bytes += static_cast<char>(code);
  return bytes + "\r\nfine\r\n";
}

void aNewFileIsReadBackByteForByte(Place& place) {
  Storage& storage = place.storage();
  const std::string name = "Giulia.rec";
  expect(!storage.exists(name), "a file there before it was written");
  expect(storage.canReplace(name), "a new file said not replaceable");
  storage.replaceWhole(name, everyByte());
  expect(storage.exists(name), "the file written is not there");
  expectBytes(storage.readWhole(name), everyByte(), "the file read back");
}

// Some folders refuse letters (fusefat refuses all but ASCII): that is told before a write.
void anAccentedNameIsTakenWholeOrRefusedBeforehand(Place& place) {
  Storage& storage = place.storage();
  const std::string name = "Nicol\x95.rec";  // ò
  if (!storage.acceptsName(name)) {
    // Any error number will do here; what counts is that the write agrees with acceptsName and
    // leaves no file behind.
    expect(errorOf([&] { storage.replaceWhole(name, "x"); }) != 0, "a name refused beforehand then written");
    expect(!storage.exists(name), "a file made for a refused name");
    return;
  }
  storage.replaceWhole(name, everyByte());
  expectBytes(storage.readWhole(name), everyByte(), "the file of an accented name read back");
  std::size_t size = storage.append(name, "altro\r\n", name);
  // The old 264 bytes end with a line end, so nothing is put between and the 7 new bytes make 271.
  expect(size == everyByte().size() + 7, "the size after appending to it");
}

void aReplacedFileHoldsOnlyTheNewBytes(Place& place) {
  // Each content is shorter than the one before (26, 6, then 0 bytes), so bytes left over from the
  // longer file would show. The length 6 is given because a view made from the bare literal would
  // end at its NUL, after 3 bytes.
  Storage& storage = place.storage();
  for (std::string_view bytes : {std::string_view("una riga lunga\r\nun'altra\r\n"), std::string_view("due\0\r\n", 6),
                                 std::string_view("")}) {
    storage.replaceWhole("Marco.rec", bytes);
    expectBytes(storage.readWhole("Marco.rec"), bytes, "after replacing with " + shown(bytes));
  }
}

// The old content ("missing": no file), what is appended, the file after.
struct AppendCase {
  const char* old;
  const char* added;
  const char* after;
};

// Only a line feed counts as the end of the last line. After "riga tronca" a CR LF goes in first,
// and even "riga\r" gets a whole CR LF after its own CR; "riga\n" is taken as ended and gets
// nothing.
void anAppendEndsACutShortLastLineFirst(Place& place) {
  Storage& storage = place.storage();
  static constexpr AppendCase kCases[] = {
      {nullptr, "a\r\n", "a\r\n"},
      {"", "a\r\n", "a\r\n"},
      {"riga\r\n", "b\r\n", "riga\r\nb\r\n"},
      {"riga tronca", "b\r\n", "riga tronca\r\nb\r\n"},
      {"riga\r", "b\r\n", "riga\r\r\nb\r\n"},
      {"riga\n", "b\r\n", "riga\nb\r\n"},
  };
  int number = 0;
  for (const AppendCase& test : kCases) {
    // A file of its own for each row, so that no row appends to what an earlier one left.
    std::string name = "Storia" + std::to_string(++number) + ".sto";
    // A null old content leaves the file missing, while "" makes an empty one: both must end up
    // with the added line alone.
    if (test.old) storage.replaceWhole(name, test.old);
    std::string what = test.old ? "appended to " + shown(test.old) : "appended to a missing file";
    std::size_t size = storage.append(name, test.added, "Giulia.rec");
    expectBytes(storage.readWhole(name), test.after, what);
    // The size told includes a line end put in between: "riga tronca" with "b\r\n" gives 11 + 2 +
    // 3 = 16.
    expect(size == std::string_view(test.after).size(),
           what + ": size told " + std::to_string(size) + ", expected " + std::to_string(std::string_view(test.after).size()));
  }
}

void theNewestLinesAreWholeLines(Place& place) {
  Storage& storage = place.storage();
  // Three lines of 5 bytes each, 15 in all. A limit of 14 cuts into "uno", so that line goes and
  // 10 bytes remain; a limit of exactly 10 falls on the start of "due" and must keep it; 4 holds
  // no whole line and gives nothing.
  storage.replaceWhole("Storia.sto", "uno\r\ndue\r\ntre\r\n");
  // The bytes kept at most, the lines they hold.
  static constexpr std::pair<std::size_t, const char*> kCases[] = {
      {100, "uno\r\ndue\r\ntre\r\n"}, {15, "uno\r\ndue\r\ntre\r\n"}, {14, "due\r\ntre\r\n"},
      {10, "due\r\ntre\r\n"},         {9, "tre\r\n"},                {4, ""},
  };
  for (auto [most, lines] : kCases)
    expectBytes(storage.readNewestLines("Storia.sto", most), lines, "newest lines in " + std::to_string(most) + " bytes");
}

void aFileOver16MegabytesIsRefusedWith57(Place& place) {
  Storage& storage = place.storage();
  // The 7 bytes taken off are those of "\r\nend\r\n", so the file is exactly at the limit, and the
  // "y" added later takes it one byte over.
  std::string largest(kMaxFileBytes - 7, 'x');
  largest += "\r\nend\r\n";
  storage.replaceWhole("Grande.sto", largest);
  expect(storage.readWhole("Grande.sto").size() == kMaxFileBytes, "a file of 16 MB not read whole");
  largest += "y";
  storage.replaceWhole("Grande.sto", largest);
  expectError(error::kDeviceIoError, [&] { storage.readWhole("Grande.sto"); }, "reading a file of 16 MB and a byte");
  // Its newest lines are still read: a history may grow beyond.
  storage.append("Grande.sto", "ultima\r\n", "Giulia.rec");
  // The "y" was an unfinished line, so the append ended it first. The last two lines take 3 + 8 =
  // 11 bytes; the twelfth is the line feed before them, which must not come back as a line.
  expectBytes(storage.readNewestLines("Grande.sto", 12), "y\r\nultima\r\n", "newest lines of a file over 16 MB");
}

void aLockIsHeldRefusedMeanwhileAndGivenBack(Place& place) {
  Storage& storage = place.storage();
  std::unique_ptr<StorageLock> first = storage.lockFor("Giulia.rec");
  expect(first != nullptr, "a free lock refused");
  // A lock returned inside expect is a temporary and is given back at the end of the statement, so
  // only first stays held from here to its reset.
  expect(storage.lockFor("Giulia.rec") == nullptr, "a held lock given twice");
  expect(storage.lockFor("Marco.rec") != nullptr, "another file's lock refused");
  first.reset();
  expect(storage.lockFor("Giulia.rec") != nullptr, "a lock given back still refused");
}

void namesInOtherCapitalsShareOneLock(Place& place) {
  Storage& storage = place.storage();
  // Ä and ä, Ç and ç of the code page, as plain capitals.
  static constexpr std::pair<const char*, const char*> kSame[] = {
      {"Marco.rec", "MARCO.rec"}, {"\x8eNNA.rec", "\x84nna.rec"}, {"Fran\x80oise.rec", "FRAN\x87OISE.REC"}};
  for (auto [held, asked] : kSame) {
    // A folder that refuses the letter has refused the pupil's name before any lock.
    if (!storage.acceptsName(held)) continue;
    // Held until the end of this turn of the loop, so the second request meets it.
    std::unique_ptr<StorageLock> lock = storage.lockFor(held);
    expect(lock != nullptr, std::string("the lock of ") + shown(held) + " refused");
    expect(storage.lockFor(asked) == nullptr, std::string("the lock of ") + shown(asked) + " given while " +
                                                  shown(held) + " holds its own");
  }
  // The name is worked out without the storage, so this is checked even where the folder refuses
  // the letter: a dot, the name in small letters with Ç turned to ç, then .lck.
  expectBytes(lockFileNameFor("Fran\x80oise.REC"), ".fran\x87oise.rec.lck", "the lock's name");
}

void aMissingFileIs53(Place& place) {
  Storage& storage = place.storage();
  expectError(error::kFileNotFound, [&] { storage.readWhole("Nessuno.rec"); }, "reading a missing file");
  expectError(error::kFileNotFound, [&] { storage.readNewestLines("Nessuno.sto", 100); }, "newest lines of a missing file");
  expect(!storage.exists("Nessuno.rec"), "a missing file there");
  // Whether a name is allowed and whether its file is there are separate questions: a missing file
  // must not make its name refused.
  expect(storage.acceptsName("Nessuno.rec"), "a plain name refused");
}

void aNameOutOfTheFolderIs64(Place& place) {
  Storage& storage = place.storage();
  // The calls that do work fail with 64, even for reading, where 53 for a missing file would hide
  // that the name was let through. The three questions answer false and do not throw.
  for (std::string_view name : {"", ".", "..", "../fuori.rec", "sotto/a.rec", "a\\b.rec", "a\x01.rec"}) {
    std::string what = " of " + shown(name);
    expectError(error::kBadFileName, [&] { storage.readWhole(name); }, "reading" + what);
    expectError(error::kBadFileName, [&] { storage.replaceWhole(name, "x"); }, "replacing" + what);
    expectError(error::kBadFileName, [&] { storage.append(name, "x\r\n", "Giulia.rec"); }, "appending" + what);
    // The name of the file to be like is checked as well, though the file appended to has a good
    // name.
    expectError(error::kBadFileName, [&] { storage.append("Giulia.sto", "x\r\n", name); }, "appending like" + what);
    expectError(error::kBadFileName, [&] { storage.lockFor(name); }, "locking" + what);
    expect(!storage.exists(name) && !storage.canReplace(name) && !storage.acceptsName(name), "a name taken" + what);
  }
  // These are the last parts of "../fuori.rec" and "sotto/a.rec": a storage that dropped the
  // folder and wrote the rest would leave them here.
  expect(!storage.exists("fuori.rec") && !storage.exists("a.rec"), "a file written for a name out of the folder");
}

void aFolderInAFilesPlaceIs75(Place& place) {
  skipUnless(place.putFolder("Cartella.rec"), "no folders in this place");
  Storage& storage = place.storage();
  expectError(error::kPathFileAccessError, [&] { storage.readWhole("Cartella.rec"); }, "reading a folder");
  expectError(error::kPathFileAccessError, [&] { storage.replaceWhole("Cartella.rec", "x"); }, "replacing a folder");
  expectError(error::kPathFileAccessError, [&] { storage.append("Cartella.rec", "x\r\n", "Giulia.rec"); },
              "appending to a folder");
  // A folder does count as existing, so exists alone does not tell that a name can be read or
  // written; canReplace must say no.
  expect(storage.exists("Cartella.rec"), "a folder not there");
  expect(!storage.canReplace("Cartella.rec"), "a folder said replaceable");
}

void aReadOnlyFolderTakesNoNewFileWith70(Place& place) {
  Storage& storage = place.storage();
  // Written before the folder is closed, as the rest of the case needs one file that was already
  // there.
  storage.replaceWhole("Vecchio.rec", "vecchio\r\n");
  skipUnless(place.makeFolderReadOnly(), "no read-only folder in this place");
  expect(!storage.canReplace("Nuovo.rec"), "a new file said replaceable");
  expectError(error::kPermissionDenied, [&] { storage.replaceWhole("Nuovo.rec", "x"); }, "making a file");
  expectError(error::kPermissionDenied, [&] { storage.append("Nuovo.sto", "x\r\n", "Vecchio.rec"); },
              "appending to a new file");
  expect(!storage.exists("Nuovo.rec") && !storage.exists("Nuovo.sto"), "a file made in a read-only folder");
  expectBytes(storage.readWhole("Vecchio.rec"), "vecchio\r\n", "the file that was there");
  // No room for a lock's file: the file that is there is its own lock.
  std::unique_ptr<StorageLock> lock = storage.lockFor("Vecchio.rec");
  expect(lock != nullptr, "no lock for the file that was there");
  // The lock without a file of its own must still keep out a second holder while the first lives.
  expect(storage.lockFor("Vecchio.rec") == nullptr, "the lock of the file that was there given twice");
}

// A case runs only if it has a row here, since cases() is the one way to these functions from
// outside the unnamed namespace.
constexpr Case kCases[] = {
    {"a new file is read back byte for byte", aNewFileIsReadBackByteForByte},
    {"an accented name is taken whole or refused beforehand", anAccentedNameIsTakenWholeOrRefusedBeforehand},
    {"a replaced file holds only the new bytes", aReplacedFileHoldsOnlyTheNewBytes},
    {"an append ends a cut-short last line first", anAppendEndsACutShortLastLineFirst},
    {"the newest lines are whole lines", theNewestLinesAreWholeLines},
    {"a file over 16 MB is refused with 57", aFileOver16MegabytesIsRefusedWith57},
    {"a lock is held, refused meanwhile and given back", aLockIsHeldRefusedMeanwhileAndGivenBack},
    {"names in other capitals share one lock", namesInOtherCapitalsShareOneLock},
    {"a missing file is 53", aMissingFileIs53},
    {"a name out of the folder is 64", aNameOutOfTheFolderIs64},
    {"a folder in a file's place is 75", aFolderInAFilesPlaceIs75},
    {"a read-only folder takes no new file, with 70", aReadOnlyFolderTakesNoNewFileWith70},
};

}  // namespace

std::span<const Case> cases() { return kCases; }

// An Outcome left at its defaults is a pass. A ConsoleError that no expectError was waiting for
// ends the case as failed, with its number, file and detail in the message, so one broken case
// does not stop the runner from going on to the next.
Outcome run(const Case& contractCase, Place& place) {
  try {
    contractCase.run(place);
    return {};
  } catch (const Fault& fault) {
    return {Result::kFailed, fault.message};
  } catch (const Skip& skip) {
    return {Result::kSkipped, skip.why};
  } catch (const ConsoleError& failure) {
    return {Result::kFailed, "error " + std::to_string(failure.errorNumber) + " " + shown(failure.fileName) + " " +
                                 failure.detail};
  } catch (const std::exception& failure) {
    return {Result::kFailed, failure.what()};
  }
}

}  // namespace quarvento::contract
