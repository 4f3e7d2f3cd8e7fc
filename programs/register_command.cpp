#include "programs/register_command.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "register/class_register.h"
#include "register/register_page.h"
#include "register/register_table.h"

namespace quarvento {
namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;

struct RegisterRequest {
  std::filesystem::path folder = ".";
  std::optional<std::string> csvFile;
  std::optional<std::string> htmlFile;
};

CommandLineAnswer refusal(const std::string& why, int status) {
  return {.text = "quarvento --registro: " + why + "\n", .toStandardError = true, .exitStatus = status};
}

std::string todayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%d/%m/%Y", &local);
  return text;
}

// A file the teacher named, written whole; the old one stays if writing fails.
bool writeWhole(const std::string& fileName, const std::string& content) {
  std::string temporary = fileName + ".nuovo";
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    written = out && out.write(content.data(), static_cast<std::streamsize>(content.size())) && out.flush();
  }
  std::error_code failure;
  if (written) std::filesystem::rename(temporary, fileName, failure);
  // A full disk must not leave an empty or half page beside the teacher's file.
  if (!written || failure) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  return true;
}

std::string folderName(const std::filesystem::path& folder) {
  std::error_code failure;
  std::filesystem::path whole = std::filesystem::absolute(folder, failure).lexically_normal();
  if (failure) return folder.string();
  std::string name = whole.string();
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

}  // namespace

CommandLineAnswer answerRegister(const std::vector<std::string_view>& arguments) {
  RegisterRequest request;
  bool folderGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == "--csv" || argument == "--html") {
      if (i + 1 >= arguments.size()) return refusal("manca il nome del file dopo " + std::string(argument), kUsageError);
      (argument == "--csv" ? request.csvFile : request.htmlFile) = std::string(arguments[++i]);
    } else if (!argument.starts_with("--") && !folderGiven) {
      request.folder = std::string(argument);
      folderGiven = true;
    } else {
      return refusal("argomento non riconosciuto: " + std::string(argument), kUsageError);
    }
  }
  ClassRegister classRegister;
  try {
    classRegister = buildClassRegister(request.folder);
  } catch (const std::runtime_error& failure) {
    return refusal(failure.what(), kFailure);
  }
  std::string name = folderName(request.folder);
  std::string text = registerText(classRegister, name);
  if (request.csvFile) {
    if (!writeWhole(*request.csvFile, registerCsv(classRegister)))
      return refusal("il foglio " + *request.csvFile + " non si può scrivere", kFailure);
    text += "\nFoglio per il calcolo scritto in " + *request.csvFile + "\n";
  }
  if (request.htmlFile) {
    if (!writeWhole(*request.htmlFile, registerPage(classRegister, name, todayText())))
      return refusal("la pagina " + *request.htmlFile + " non si può scrivere", kFailure);
    text += (request.csvFile ? "" : "\n") + std::string("Pagina da guardare o stampare scritta in ") +
            *request.htmlFile + "\n";
  }
  return {.text = text};
}

}  // namespace quarvento
