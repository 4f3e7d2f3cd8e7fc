// The class register of a class of 30, a year group of 300 and a school of 3000 pupils,
// each with a year of history (200 school days of 10 phrases), made in a new folder: the
// real `quarvento --registro` reading every archive and history and writing the sheet and
// the page, its time, its peak memory and the size of the page (the index and the pages of
// the initials above a few hundred pupils).
// Usage: bench_register [pupils...]   (30 300 3000 when none is given)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "pupil/history_format.h"

namespace quarvento::bench {
namespace {

constexpr int kSchoolDays = 200;
constexpr int kPhrasesADay = 10;
constexpr double kMostMegabytes = 64;

// Each month gets twenty school days, so the day runs from 01 to 20 and exists in every month. Day
// 0 is 01/09/2025; day 80 gives month 13, which moves the year on and wraps to 01/01/2026; day 199
// is 20/06/2026, before the 30/06/2026 passed to the program.
std::string dateOf(int day) {
  int month = 9 + day / 20, dayOfMonth = 1 + day % 20;
  int year = 2025 + (month > 12 ? 1 : 0);
  month = (month - 1) % 12 + 1;
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", dayOfMonth, month, year);
  return text;
}

// Every pupil gets the same archive but a history of their own, built in memory and written in one
// go.
void writeClass(const std::filesystem::path& folder, int pupils) {
  // The fixed seed gives the same histories each time, so figures from different runs can be
  // compared.
  std::mt19937 random(17);
  std::string archive;
  for (int i = 0; i < 10; ++i) archive += "150,\"01/10/2025\",2,9\r\n";
  archive += "2\r\n0\r\n12\r\n0\r\n1\r\n1\r\n1\r\n";
  const std::string phrase = "la sala e la fede del capo sono qui, per te.";
  std::ofstream list(folder / "elenco.txt", std::ios::binary);
  for (int pupil = 0; pupil < pupils; ++pupil) {
    // Names spread over the initials, as a school's are.
    std::string name = std::string(1, static_cast<char>('a' + pupil % 21)) + "l" + std::to_string(100000 + pupil);
    list << name << "\r\n";
    std::ofstream(folder / (name.substr(0, 8) + ".rec"), std::ios::binary) << archive;
    std::string history;
    HistoryEntry entry;
    entry.pupilName = name;
    entry.phrase = phrase;
    entry.length = static_cast<int>(phrase.size());
    // About one pupil in eight stops up to 99 days early, so histories differ in length.
    int lastDay = kSchoolDays - static_cast<int>(random() % 8 == 0 ? random() % 100 : 0);
    for (int day = 0; day < lastDay; ++day)
      for (int n = 0; n < kPhrasesADay; ++n) {
        entry.date = dateOf(day);
        entry.time = timeOfDayText(36000 + n * 60);
        // Lessons climb evenly over the year: day 0 gives 1, day 199 gives 1 + 5373 / 200 = 27.
        entry.lesson = 1 + day * 27 / kSchoolDays;
        entry.speed = 80 + day / 4 + static_cast<int>(random() % 20);
        // Derived from length and speed so that the three agree: 44 characters at 80 a minute take
        // 33 seconds.
        entry.seconds = entry.length * 60.0 / entry.speed;
        // The entry is reused for every phrase; without this the wrong keys would pile up from
        // line to line.
        entry.wrongKeys.clear();
        // The count, 0 to 3, is drawn once, when the loop starts.
        for (unsigned k = random() % 4; k > 0; --k)
          entry.wrongKeys.push_back({phrase.substr(random() % phrase.size(), 1), "x"});
        entry.errors = static_cast<int>(entry.wrongKeys.size());
        history += encodeHistoryLine(entry);
      }
    std::ofstream(folder / (name.substr(0, 8) + ".sto"), std::ios::binary) << history;
  }
  std::ofstream(folder / "obiettivo.txt", std::ios::binary) << "lezione: 20\nvelocità: 120\nentro: 31/05/2026\n";
}

struct Run {
  double seconds = 0;
  double peakMegabytes = 0;
  bool succeeded = false;
};

// The real program, its output thrown away; its peak memory from the kernel's count.
Run runRegister(const std::filesystem::path& folder, const std::filesystem::path& out) {
  // The clock starts before the fork, so the time includes starting the process.
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    std::string page = (out / "registro.html").string(), sheet = (out / "registro.csv").string();
    ::execl(QUARVENTO_PROGRAM, "quarvento", "--registro", folder.c_str(), "--al", "30/06/2026", "--csv",
            sheet.c_str(), "--html", page.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  // wait4 fills this for the one child it reaps, so runs don't mix their peaks.
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Linux gives ru_maxrss in kilobytes.
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024;
  // A failed exec leaves with 127 and a killed program has no exit status; both count as failures.
  run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Looks only at the folder itself, not below it; the extension includes its dot, and a megabyte
// here is a million bytes.
double megabytesIn(const std::filesystem::path& folder, std::string_view extension, std::size_t& files) {
  std::uintmax_t bytes = 0;
  files = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder))
    if (file.path().extension() == extension) {
      bytes += file.file_size();
      ++files;
    }
  return static_cast<double>(bytes) / 1e6;
}

// Returns 0 or 1, which main joins into the exit status.
int measure(int pupils) {
  // mkdtemp replaces the X's in this very string, which afterwards holds the folder's real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "quarvento-registro-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  std::filesystem::path root = pattern, folder = root / "classe", out = root / "fatto";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(out);
  writeClass(folder, pupils);
  std::size_t files = 0;
  double read = megabytesIn(folder, ".sto", files);
  std::vector<double> seconds, memory;
  // An odd number of runs makes the median a measured time: the second of 3 or the third of 5.
  int runs = pupils >= 3000 ? 3 : 5;
  for (int i = 0; i < runs; ++i) {
    Run run = runRegister(folder, out);
    if (!run.succeeded) {
      std::fprintf(stderr, "quarvento --registro failed for %d pupils\n", pupils);
      std::filesystem::remove_all(root);
      return 1;
    }
    seconds.push_back(run.seconds);
    memory.push_back(run.peakMegabytes);
  }
  std::size_t pages = 0;
  // Sizes are taken after the last run and before the folder is removed.
  double page = megabytesIn(out, ".html", pages);
  double largestPage = 0;
  for (const auto& file : std::filesystem::directory_iterator(out))
    if (file.path().extension() == ".html")
      largestPage = std::max(largestPage, static_cast<double>(file.file_size()) / 1e6);
  std::filesystem::remove_all(root);
  std::string who = "register";
  std::string what = std::to_string(pupils) + " pupils, a year each: register made";
  printFigure(who, what, percentile(seconds, 50), "s");
  printPart(who, "slowest of " + std::to_string(runs), percentile(seconds, 100), "s");
  printPart(who, "histories read", read, "MB");
  printFigure(who, "  peak memory", largest(memory), "MB", kMostMegabytes);
  printPart(who, "page written, " + std::to_string(pages) + (pages == 1 ? " file" : " files"), page, "MB");
  printPart(who, "largest page file", largestPage, "MB");
  // Only memory decides the result; the times are just printed.
  return largest(memory) < kMostMegabytes ? 0 : 1;
}

}  // namespace
}  // namespace quarvento::bench

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {30, 300, 3000};
  int failed = 0;
  // Unlike a short-circuiting ||, this still measures the remaining sizes after one has failed.
  for (int pupils : sizes) failed |= quarvento::bench::measure(pupils);
  return failed;
}
