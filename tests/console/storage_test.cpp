// The storage contract, held by the current directory and by the test double alike, and
// what only the directory does: modes, temporaries, lock files, writing in place.

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>

#include <filesystem>
#include <functional>
#include <memory>

#include "tests/support/headless_program.h"
#include "tests/support/storage_contract.h"

namespace quarvento {
namespace {

using testing::errorOf;
using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

// The table of tests/support/storage_contract.cpp, here on the current directory (a new
// one for each case) and on memory; the browser's runs in tests/web/storage.mjs.
class DirectoryPlace : public contract::Place {
 public:
  ~DirectoryPlace() override {
    if (readOnly_) {
      if (::geteuid() == 0) (void)::setfsuid(0);
      ::chmod(dir_.path().c_str(), 0700);
    }
  }
  Storage& storage() override { return storage_; }
  bool putFolder(std::string_view name) override {
    return std::filesystem::create_directory(std::string(name));
  }
  // Root writes everywhere: the rest of the case runs with the file rights of nobody, on this
  // thread only (setfsuid).
  bool makeFolderReadOnly() override {
    readOnly_ = true;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) ::chmod(entry.path().c_str(), 0666);
    ::chmod(dir_.path().c_str(), 0555);
    if (::geteuid() == 0) {
      (void)::setfsuid(kNobody);
      if (::setfsuid(static_cast<uid_t>(-1)) != kNobody) return false;
    }
    return true;
  }

 private:
  static constexpr uid_t kNobody = 65534;
  TemporaryDirectory dir_;
  PosixStorage storage_;
  bool readOnly_ = false;
};

class MemoryPlace : public contract::Place {
 public:
  Storage& storage() override { return storage_; }
  bool makeFolderReadOnly() override {
    storage_.makeFolderReadOnly();
    return true;
  }

 private:
  MemoryStorage storage_;
};

struct ContractRun {
  const char* place;
  std::function<std::unique_ptr<contract::Place>()> make;
  std::size_t caseIndex;
};

std::vector<ContractRun> contractRuns() {
  std::vector<ContractRun> runs;
  for (std::size_t index = 0; index < contract::cases().size(); ++index) {
    runs.push_back({"directory", [] { return std::make_unique<DirectoryPlace>(); }, index});
    runs.push_back({"memory", [] { return std::make_unique<MemoryPlace>(); }, index});
  }
  return runs;
}

// Shown in the test's name as ctest lists it.
void PrintTo(const ContractRun& run, std::ostream* out) {
  *out << run.place << ": " << contract::cases()[run.caseIndex].name;
}

class StorageContract : public ::testing::TestWithParam<ContractRun> {};

TEST_P(StorageContract, Holds) {
  const contract::Case& contractCase = contract::cases()[GetParam().caseIndex];
  std::unique_ptr<contract::Place> place = GetParam().make();
  contract::Outcome outcome = contract::run(contractCase, *place);
  if (outcome.result == contract::Result::kSkipped) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.result, contract::Result::kPassed) << contractCase.name << ": " << outcome.message;
}

std::string testNameOf(const ::testing::TestParamInfo<ContractRun>& run) {
  std::string name = run.param.place;
  bool capital = true;
  for (char c : std::string_view(contract::cases()[run.param.caseIndex].name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      capital = false;
    } else {
      capital = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, StorageContract, ::testing::ValuesIn(contractRuns()), testNameOf);

// The umask of the test program, for the length of a scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

mode_t modeOf(const char* path) {
  struct stat info {};
  ::stat(path, &info);
  return info.st_mode & 0777;
}

TEST(DirectoryStorage, ANewFileGetsTheModeTheUmaskLeavesARewriteKeepsItsModeAndNoTemporaryStays) {
  TemporaryDirectory dir;
  PosixStorage storage;
  {
    ScopedUmask mask(027);
    storage.replaceWhole("a.rec", "x");
  }
  EXPECT_EQ(modeOf("a.rec"), 0640u);
  {
    ScopedUmask mask(022);
    storage.replaceWhole("a.rec", "y");
  }
  EXPECT_EQ(modeOf("a.rec"), 0640u);
  ::chmod("a.rec", 0664);
  storage.replaceWhole("a.rec", "y");
  EXPECT_EQ(modeOf("a.rec"), 0664u);
  EXPECT_EQ(readFileBytes("a.rec"), "y");
  int files = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(DirectoryStorage, AFileBehindASymbolicLinkOrAFolderIsNotRead) {
  TemporaryDirectory dir;
  writeFileBytes("real.rec", "x");
  std::filesystem::create_symlink("real.rec", "link.rec");
  std::filesystem::create_directory("sub");
  PosixStorage storage;
  EXPECT_EQ(errorOf([&] { storage.readWhole("link.rec"); }), 75);
  EXPECT_EQ(errorOf([&] { storage.readWhole("sub"); }), 75);
}

TEST(DirectoryStorage, ALockIsAFileBesideTheOthersThatStaysWhenReleased) {
  TemporaryDirectory dir;
  PosixStorage storage;
  { EXPECT_NE(storage.lockFor("Mario.rec"), nullptr); }
  EXPECT_TRUE(std::filesystem::is_regular_file(".mario.rec.lck"));
  EXPECT_NE(storage.lockFor("MARIO.rec"), nullptr);
}

TEST(MemoryStorage, AnArrangedFailureChangesNothingAndHitsOnlyTheNextWrite) {
  MemoryStorage storage;
  storage.put("a.rec", "old");
  storage.failNextReplace(error::kDiskFull);
  EXPECT_EQ(errorOf([&] { storage.replaceWhole("a.rec", "new"); }), error::kDiskFull);
  EXPECT_EQ(storage.bytesOf("a.rec"), "old");
  storage.replaceWhole("a.rec", "new");
  EXPECT_EQ(storage.bytesOf("a.rec"), "new");
  EXPECT_EQ(storage.replaceCount(), 1);
}

}  // namespace
}  // namespace quarvento

namespace quarvento {
namespace {

constexpr uid_t kPupil = 65534;  // nobody: an ordinary user who owns nothing here
constexpr gid_t kPupilGroup = 65534;

struct Owner {
  uid_t user;
  gid_t group;
  mode_t mode;
  bool operator==(const Owner&) const = default;
};

Owner ownerOf(const char* path) {
  struct stat info {};
  ::lstat(path, &info);
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

void place(const char* path, const std::string& bytes, Owner owner) {
  writeFileBytes(path, bytes);
  ASSERT_EQ(::chown(path, owner.user, owner.group), 0);
  ASSERT_EQ(::chmod(path, owner.mode), 0);
}

// What replaceWhole does when an ordinary pupil calls it: the error number, 0 for none.
int replacedAsPupil(const char* name, const std::string& bytes) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kPupilGroup) != 0 || ::setuid(kPupil) != 0) ::_exit(100);
    PosixStorage storage;
    ::_exit(errorOf([&] { storage.replaceWhole(name, bytes); }));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FilesOfAClass : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play the teacher and the pupil";
    ::chmod(dir.path().c_str(), 0777);
  }
  TemporaryDirectory dir;
};

// A rewrite keeps what the school set: the group that lets a class share its files, a
// pupil's private mode, the owner, also when root types that pupil's name.
TEST_F(FilesOfAClass, ARewriteKeepsModeOwnerAndGroup) {
  place("classe.rec", "x", {0, kPupilGroup, 0664});
  place("privato.rec", "x", {kPupil, kPupilGroup, 0600});
  PosixStorage storage;
  storage.replaceWhole("classe.rec", "nuovo");
  storage.replaceWhole("privato.rec", "nuovo");
  EXPECT_EQ(ownerOf("classe.rec"), (Owner{0, kPupilGroup, 0664}));
  EXPECT_EQ(ownerOf("privato.rec"), (Owner{kPupil, kPupilGroup, 0600}));
  EXPECT_EQ(readFileBytes("privato.rec"), "nuovo");
  EXPECT_EQ(replacedAsPupil("privato.rec", "suo"), 0);
  EXPECT_EQ(ownerOf("privato.rec"), (Owner{kPupil, kPupilGroup, 0600}));
}

// An ordinary pupil: a file the pupil may not write stays as it is; one the pupil may write
// is saved also where the folder may not be written, or where it is sticky with another
// owner, and keeps its owner there.
TEST_F(FilesOfAClass, AnOrdinaryPupilWritesOnlyWhatThePupilMayWrite) {
  place("LIV01.FRA", "\"sola lettura\"\r\n", {0, 0, 0444});
  EXPECT_EQ(replacedAsPupil("LIV01.FRA", "\"mia\"\r\n"), 70);
  EXPECT_EQ(readFileBytes("LIV01.FRA"), "\"sola lettura\"\r\n");

  place("comune.rec", "vecchio", {0, 0, 0666});
  ::chmod(dir.path().c_str(), 01777);
  EXPECT_EQ(replacedAsPupil("comune.rec", "dal pupo"), 0);
  EXPECT_EQ(readFileBytes("comune.rec"), "dal pupo");
  ::chmod(dir.path().c_str(), 0555);
  EXPECT_EQ(replacedAsPupil("comune.rec", "ancora"), 0);
  EXPECT_EQ(readFileBytes("comune.rec"), "ancora");
  EXPECT_EQ(ownerOf("comune.rec"), (Owner{0, 0, 0666}));
  EXPECT_EQ(replacedAsPupil("nuovo.rec", "x"), 70) << "a new file needs a folder the pupil may write";
  ::chmod(dir.path().c_str(), 0777);
  int files = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2) << "no temporary file stays behind";
}

TEST(DirectoryStorage, AFifoInAFilesPlaceIsRefusedAtOnce) {
  TemporaryDirectory dir;
  ASSERT_EQ(::mkfifo("Giulia.rec", 0644), 0);
  PosixStorage storage;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(errorOf([&] { storage.readWhole("Giulia.rec"); }), 75);
  EXPECT_EQ(errorOf([&] { storage.replaceWhole("Giulia.rec", "x"); }), 75);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(storage.canReplace("Giulia.rec"));
}

TEST(DirectoryStorage, AFolderDeletedMeanwhileIsNamedAsSuch) {
  auto inside = std::make_unique<TemporaryDirectory>();
  std::filesystem::remove_all(inside->path());
  PosixStorage storage;
  try {
    storage.replaceWhole("Giulia.rec", "x");
    ADD_FAILURE() << "written into a folder that is gone";
  } catch (const ConsoleError& e) {
    EXPECT_EQ(e.errorNumber, 76);
    EXPECT_EQ(e.detail, "la cartella di lavoro non esiste più");
  }
  std::filesystem::create_directory(inside->path());
}

}  // namespace
}  // namespace quarvento
