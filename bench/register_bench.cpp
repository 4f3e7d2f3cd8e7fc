// The class register for a class of 200 pupils with a year of history each (200 school days
// of 10 phrases), made in a new folder: reading every archive and history, and writing the
// table, the sheet and the page.
// Usage: bench_register [pupils]

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/figures.h"
#include "pupil/history_format.h"
#include "register/class_register.h"
#include "register/register_page.h"
#include "register/register_table.h"

namespace quarvento::bench {
namespace {

constexpr int kSchoolDays = 200;
constexpr int kPhrasesADay = 10;

std::string dateOf(int day) {
  int month = 9 + day / 20, dayOfMonth = 1 + day % 20;
  int year = 2025 + (month > 12 ? 1 : 0);
  month = (month - 1) % 12 + 1;
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", dayOfMonth, month, year);
  return text;
}

void writeClass(const std::filesystem::path& folder, int pupils) {
  std::mt19937 random(17);
  std::string archive;
  for (int i = 0; i < 10; ++i) archive += "150,\"01/10/2025\",2,9\r\n";
  archive += "2\r\n0\r\n12\r\n0\r\n1\r\n1\r\n1\r\n";
  const std::string phrase = "la sala e la fede del capo sono qui, per te.";
  for (int pupil = 0; pupil < pupils; ++pupil) {
    std::string name = "al" + std::to_string(100000 + pupil);
    std::ofstream(folder / (name + ".rec"), std::ios::binary) << archive;
    std::string history;
    HistoryEntry entry;
    entry.pupilName = name;
    entry.phrase = phrase;
    entry.length = static_cast<int>(phrase.size());
    for (int day = 0; day < kSchoolDays; ++day)
      for (int n = 0; n < kPhrasesADay; ++n) {
        entry.date = dateOf(day);
        entry.time = timeOfDayText(36000 + n * 60);
        entry.lesson = 1 + day * 27 / kSchoolDays;
        entry.speed = 80 + day / 4 + static_cast<int>(random() % 20);
        entry.seconds = entry.length * 60.0 / entry.speed;
        entry.wrongKeys.clear();
        for (unsigned k = random() % 4; k > 0; --k)
          entry.wrongKeys.push_back({phrase.substr(random() % phrase.size(), 1), "x"});
        entry.errors = static_cast<int>(entry.wrongKeys.size());
        history += encodeHistoryLine(entry);
      }
    std::ofstream(folder / (name + ".sto"), std::ios::binary) << history;
  }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace
}  // namespace quarvento::bench

int main(int argc, char** argv) {
  using namespace quarvento;
  using namespace quarvento::bench;
  int pupils = argc > 1 ? std::atoi(argv[1]) : 200;
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "quarvento-registro-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  writeClass(folder, pupils);
  std::uintmax_t bytes = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) bytes += file.file_size();

  std::vector<double> runs;
  std::size_t pageBytes = 0;
  for (int run = 0; run < 5; ++run) {
    auto start = std::chrono::steady_clock::now();
    ClassRegister classRegister = buildClassRegister(folder);
    std::string text = registerText(classRegister, "aula");
    std::string sheet = registerCsv(classRegister);
    std::string page = registerPage(classRegister, "aula", "23/12/2026");
    runs.push_back(secondsSince(start));
    pageBytes = page.size();
    if (classRegister.pupils.size() != static_cast<std::size_t>(pupils) ||
        classRegister.pupils.front().exercises != kSchoolDays * kPhrasesADay) {
      std::fprintf(stderr, "the register did not read the whole class\n");
      return 1;
    }
  }
  std::filesystem::remove_all(folder);
  std::string who = "register";
  printFigure(who, std::to_string(pupils) + " pupils, a year of history each: register made",
              percentile(runs, 50), "s", 1.0);
  printPart(who, "slowest of 5", percentile(runs, 100), "s");
  printPart(who, "archives and histories read", static_cast<double>(bytes) / 1e6, "MB");
  printPart(who, "page written", static_cast<double>(pageBytes) / 1e6, "MB");
  return 0;
}
