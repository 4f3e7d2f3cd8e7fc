// The browser storage driven from a test page: each command the page gives is run on the
// program's WebStorage, and its answer (or the error number it threw) goes back to the page;
// "contract" runs the storage contract's table (tests/support/storage_contract.cpp) on it.
#include <emscripten.h>

#include <map>
#include <memory>
#include <string>

#include "console/console_error.h"
#include "console/cp437.h"
#include "tests/support/storage_contract.h"
#include "web/web_storage.h"

namespace {

// clang-format off
EM_ASYNC_JS(int, nextCommand, (), {
  return await window.storageProbe.nextCommand();
});

EM_JS(int, argumentSize, (int index), {
  return window.storageProbe.argument(index).length;
});

EM_JS(void, copyArgument, (int index, char* destination), {
  HEAPU8.set(window.storageProbe.argument(index), destination);
});

EM_JS(void, answer, (int errorNumber, const char* bytes, int length), {
  window.storageProbe.answer(errorNumber, HEAPU8.slice(bytes, bytes + length));
});

// The place the storage uses now (the browser's store or a folder), for the contract's cases.
EM_ASYNC_JS(void, jsEmptyPlace, (), {
  await window.storageProbe.emptyPlace();
});

EM_ASYNC_JS(int, jsPutFolder, (const char* name, int length), {
  return (await window.storageProbe.putFolder(new TextDecoder().decode(HEAPU8.subarray(name, name + length)))) ? 1 : 0;
});

EM_JS(int, jsMakeFolderReadOnly, (), {
  return window.storageProbe.makeFolderReadOnly() ? 1 : 0;
});

EM_JS(void, jsRestorePlace, (), {
  window.storageProbe.restorePlace();
});
// clang-format on

std::string argument(int index) {
  std::string bytes(static_cast<std::size_t>(argumentSize(index)), '\0');
  copyArgument(index, bytes.data());
  return bytes;
}

void answerWith(int errorNumber, const std::string& bytes) {
  answer(errorNumber, bytes.data(), static_cast<int>(bytes.size()));
}

enum Command { kRead = 1, kReplace, kAppend, kExists, kCanReplace, kLock, kUnlock, kRelock, kContract };

// The place emptied before a case and given back as it was after.
class BrowserPlace : public quarvento::contract::Place {
 public:
  explicit BrowserPlace(quarvento::Storage& storage) : storage_(storage) { jsEmptyPlace(); }
  ~BrowserPlace() override { jsRestorePlace(); }
  quarvento::Storage& storage() override { return storage_; }
  bool putFolder(std::string_view name) override {
    std::string fileName = quarvento::cp437::toUtf8(name);
    return jsPutFolder(fileName.data(), static_cast<int>(fileName.size())) != 0;
  }
  bool makeFolderReadOnly() override { return jsMakeFolderReadOnly() != 0; }

 private:
  quarvento::Storage& storage_;
};

// One line a case: passed, skipped or failed, a tab, its name, a tab, what was wrong or why.
std::string runContract(quarvento::Storage& storage) {
  using quarvento::contract::Result;
  std::string report;
  for (const quarvento::contract::Case& contractCase : quarvento::contract::cases()) {
    quarvento::contract::Outcome outcome;
    {
      BrowserPlace place(storage);
      outcome = quarvento::contract::run(contractCase, place);
    }
    report += outcome.result == Result::kPassed ? "passed" : outcome.result == Result::kSkipped ? "skipped" : "failed";
    report += std::string("\t") + contractCase.name + "\t" + outcome.message + "\n";
  }
  return report;
}

std::string run(quarvento::WebStorage& storage, int command,
                std::map<int, std::unique_ptr<quarvento::StorageLock>>& locks) {
  static int lastLock = 0;
  switch (command) {
    case kRead: return storage.readWhole(argument(0));
    case kReplace: storage.replaceWhole(argument(0), argument(1)); return "";
    case kAppend: return std::to_string(storage.append(argument(0), argument(1), argument(2)));
    case kExists: return storage.exists(argument(0)) ? "1" : "0";
    case kCanReplace: return storage.canReplace(argument(0)) ? "1" : "0";
    // Gives a lock back and asks for one at once, as a session that starts again does.
    case kRelock: locks.erase(std::stoi(argument(1))); [[fallthrough]];
    case kLock: {
      auto lock = storage.lockFor(argument(0));
      if (!lock) return "0";
      locks[++lastLock] = std::move(lock);
      return std::to_string(lastLock);
    }
    case kUnlock: locks.erase(std::stoi(argument(0))); return "";
    case kContract: return runContract(storage);
    default: return "?";
  }
}

}  // namespace

int main() {
  quarvento::WebStorage storage;
  std::map<int, std::unique_ptr<quarvento::StorageLock>> locks;
  for (;;) {
    int command = nextCommand();
    try {
      answerWith(0, run(storage, command, locks));
    } catch (const quarvento::ConsoleError& failure) {
      answerWith(failure.errorNumber, failure.detail);
    }
  }
}
