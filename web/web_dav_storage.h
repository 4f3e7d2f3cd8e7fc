#pragma once
// The pupils' files in the class folder on the school's WebDAV server (the page's address
// names it: ?cartella=/classe/3b/), through web/site/dav.js. A file is replaced by one PUT
// made on the version last read: when another program wrote it meanwhile, the archive is
// read again and the one change being saved laid over it; any other file is not
// overwritten, and the pupil is told. The session's lock is a WebDAV LOCK of the lock file's
// name, renewed while the page runs, given back at the end, expiring when a tab dies.

#include <map>
#include <memory>
#include <string>

#include "console/storage.h"

namespace quarvento {

class WebDavStorage : public Storage {
 public:
  // Checks the folder first: a server that refuses it, or a folder that is not WebDAV, stops
  // the program before it starts, with the reason (ConsoleError).
  WebDavStorage();

 protected:
  // Reads the file as the server holds it now.
  FileEnd readEnd(std::string_view cp437Name, std::size_t count) override;
  void writeWhole(std::string_view cp437Name, std::string_view bytes) override;
  // A PUT on the version read: false when another writer came first.
  bool appendAt(std::string_view cp437Name, std::size_t expectedSize, std::string_view bytes,
                std::string_view cp437LikeName) override;
  bool isThere(std::string_view cp437Name) override;
  // The server tells nothing of rights before a write: a name free or a plain file of a
  // folder that answers is taken as writable, and a refusal is told when writing.
  bool mayReplace(std::string_view cp437Name) override;
  std::unique_ptr<StorageLock> takeLock(std::string_view cp437LockName) override;
  // As this page last read or wrote it: a PUT on a stale version is refused, then read again.
  FileEnd endToAppendTo(std::string_view cp437Name) override;

 private:
  // Reads the file as the server holds it now into seen_; false when it is not there.
  bool refresh(std::string_view cp437Name);
  // What to write over the server's newer version `seen` so that the change from `base` to
  // `ours` is kept; throws, telling the pupil, where no such thing can be made.
  std::string laidOver(std::string_view cp437Name, const std::string* base, std::string_view ours,
                       const std::string& seen);

  // By code page 437 name: what the server held when this page last read or wrote the file,
  // and what the program last read or wrote. They differ once another writer was merged in.
  std::map<std::string, std::string, std::less<>> seen_;
  std::map<std::string, std::string, std::less<>> base_;
};

// The storage the page's address asks for: the class folder on the server, or the browser's.
std::unique_ptr<Storage> storageForPage();

}  // namespace quarvento
