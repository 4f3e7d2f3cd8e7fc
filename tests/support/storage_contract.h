#pragma once
// What every storage must do, as one table of cases run against each of them: the current
// directory, memory, and the browser's (tests/web/storage_probe.cpp). No test framework, so
// that the browser's probe page runs the very same cases.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "console/storage.h"

namespace quarvento::contract {

// A storage with nothing in it, and what its runner can arrange beside it: false where the
// place has no such thing (the case is then skipped there, and says why).
class Place {
 public:
  virtual ~Place() = default;
  virtual Storage& storage() = 0;
  // A folder in a file's place.
  virtual bool putFolder(std::string_view /*cp437Name*/) { return false; }
  // From now on no file can be made in the folder; the files there stay as the user may
  // read and write them (a pupil's own archive in a folder the teacher closed).
  virtual bool makeFolderReadOnly() { return false; }
};

struct Case {
  const char* name;
  void (*run)(Place& place);
};

std::span<const Case> cases();

enum class Result { kPassed, kSkipped, kFailed };

struct Outcome {
  Result result = Result::kPassed;
  std::string message;  // what went wrong, or why it was skipped
};

// Runs one case on a fresh place; never throws.
Outcome run(const Case& contractCase, Place& place);

}  // namespace quarvento::contract
