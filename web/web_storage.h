#pragma once
// The pupils' files in the browser: in the site's IndexedDB, or in the class folder a teacher
// chose (File System Access), through web/site/storage.js. Every write is awaited to the end
// of its transaction, so a reload finds what was saved and a failure is never a success.

#include <string_view>

#include "console/storage.h"

namespace quarvento {

// A length as the page's JavaScript takes it.
inline int sizeOf(std::string_view text) { return static_cast<int>(text.size()); }

class WebStorage : public Storage {
 public:
  // Gives the page what it needs of the code page and the file names for its own controls
  // (the chooser, export and import).
  WebStorage();

 protected:
  FileEnd readEnd(std::string_view cp437Name, std::size_t count) override;
  void writeWhole(std::string_view cp437Name, std::string_view bytes) override;
  // One transaction: the length checked and the new bytes added in the same one, so a line
  // never mixes with another tab's. A browser has no owners or modes: cp437LikeName is not
  // used.
  bool appendAt(std::string_view cp437Name, std::size_t expectedSize, std::string_view bytes,
                std::string_view cp437LikeName) override;
  bool isThere(std::string_view cp437Name) override;
  bool mayReplace(std::string_view cp437Name) override;
  // A Web Lock of the site, asked for without waiting and held until the lock is destroyed;
  // the browser gives it back when the tab closes, so none is ever left behind.
  std::unique_ptr<StorageLock> takeLock(std::string_view cp437LockName) override;
};

}  // namespace quarvento
