#include "programs/register_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/local_clock.h"
#include "pupil/class_goal.h"
#include "register/class_register.h"
#include "register/register_page.h"
#include "register/register_table.h"

namespace quarvento {
namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;

struct RegisterRequest {
  std::filesystem::path folder = ".";
  std::optional<std::string> csvFile, htmlFile, certificatesFile;
  RegisterPeriod period;
};

CommandLineAnswer refusal(const std::string& why, int status) {
  return {.text = "quarvento --registro: " + why + "\n", .toStandardError = true, .exitStatus = status};
}

std::string folderOf(const std::string& fileName) {
  std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

// Why a file cannot be written, in words a teacher can act on.
std::string whyNotWritten(int systemError, const std::string& fileName) {
  std::string folder = folderOf(fileName);
  switch (systemError) {
    case ENOENT: return "la cartella " + folder + " non esiste";
    case ENOTDIR: return folder + " non è una cartella";
    case EACCES:
    case EPERM: return "non hai il permesso di scrivere nella cartella " + folder;
    case EROFS: return "il disco di " + folder + " si può solo leggere";
    case ENOSPC:
    case EDQUOT: return "il disco è pieno";
    case EISDIR: return fileName + " è una cartella";
    case ENAMETOOLONG: return "il nome è troppo lungo";
    default: return std::strerror(systemError);
  }
}

bool writeAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t written = ::write(fd, content.data() + done, content.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// A file the teacher named, written whole through a temporary file beside it and renamed
// over the old one, whose mode it keeps; the old one stays if writing fails. Nothing when
// written, else why not.
std::optional<std::string> writeWhole(const std::string& fileName, const std::string& content) {
  struct stat old {};
  bool replacing = ::stat(fileName.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return whyNotWritten(EISDIR, fileName);
  std::string temporary = fileName + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return whyNotWritten(errno, fileName);
  // mkstemp makes 0600: a page or a sheet is for others too, as the umask allows.
  mode_t mask = ::umask(0);
  ::umask(mask);
  bool written = ::fchmod(fd, replacing ? (old.st_mode & 07777) : (0666 & ~mask)) == 0 &&
                 writeAll(fd, content) && ::fsync(fd) == 0;
  int failure = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    failure = errno;
  }
  if (written && ::rename(temporary.c_str(), fileName.c_str()) != 0) {
    written = false;
    failure = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return whyNotWritten(failure, fileName);
  }
  return std::nullopt;
}

std::string folderName(const std::filesystem::path& folder) {
  std::error_code failure;
  std::filesystem::path whole = std::filesystem::absolute(folder, failure).lexically_normal();
  if (failure) return folder.string();
  std::string name = whole.string();
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

// The arguments into a request; the reason when they do not make one.
std::optional<std::string> readRequest(const std::vector<std::string_view>& arguments, RegisterRequest& request) {
  bool folderGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument(arguments[i]);
    bool takesFile = argument == "--csv" || argument == "--html" || argument == "--attestati";
    bool takesDate = argument == "--dal" || argument == "--al";
    if (takesFile || takesDate) {
      if (i + 1 >= arguments.size())
        return "manca " + std::string(takesFile ? "il nome del file" : "la data") + " dopo " + argument;
      std::string value(arguments[++i]);
      if (takesFile) {
        (argument == "--csv" ? request.csvFile : argument == "--html" ? request.htmlFile : request.certificatesFile) = value;
        continue;
      }
      std::optional<int> day = dayNumber(value);
      if (!day) return "la data " + value + " dopo " + argument + " va scritta GG/MM/AAAA";
      (argument == "--dal" ? request.period.from : request.period.to) = day;
    } else if (!argument.starts_with("--") && !folderGiven) {
      request.folder = argument;
      folderGiven = true;
    } else {
      return "argomento non riconosciuto: " + argument;
    }
  }
  if (request.period.from && request.period.to && *request.period.from > *request.period.to)
    return "il periodo finisce (--al) prima di cominciare (--dal)";
  return std::nullopt;
}

}  // namespace

CommandLineAnswer answerRegister(const std::vector<std::string_view>& arguments) {
  RegisterRequest request;
  if (std::optional<std::string> problem = readRequest(arguments, request)) return refusal(*problem, kUsageError);
  // Without --al the register is seen from today: "fermo da 20 giorni" counts to today.
  std::string today = localDateDayFirst();
  if (!request.period.to) request.period.to = dayNumber(today);
  ClassRegister classRegister;
  try {
    classRegister = buildClassRegister(request.folder, request.period);
  } catch (const std::runtime_error& failure) {
    return refusal(failure.what(), kFailure);
  }
  std::string name = folderName(request.folder);
  RegisterLines lines = registerLines(classRegister, name);
  std::string written;
  if (request.csvFile) {
    if (std::optional<std::string> why = writeWhole(*request.csvFile, registerCsv(classRegister)))
      return refusal("il foglio " + *request.csvFile + " non si può scrivere: " + *why, kFailure);
    written += "Foglio per il calcolo scritto in " + *request.csvFile + "\n";
  }
  if (request.htmlFile) {
    std::optional<std::string> why;
    std::string pages;
    bool done = writeRegisterPages(classRegister, name, today, *request.htmlFile,
                                   [&](const std::string& fileName, const std::string& html) {
                                     why = writeWhole(fileName, html);
                                     if (why) pages = fileName;
                                     return !why;
                                   });
    if (!done) return refusal("la pagina " + pages + " non si può scrivere: " + *why, kFailure);
    written += "Pagina da guardare o stampare scritta in " + *request.htmlFile +
               (classRegister.pupils.size() > kMostPupilsOnOnePage
                    ? " (l'indice; accanto una pagina per ogni iniziale)"
                    : "") +
               "\n";
  }
  if (request.certificatesFile) {
    if (std::optional<std::string> why =
            writeWhole(*request.certificatesFile, certificatesPage(classRegister, name, today)))
      return refusal("gli attestati " + *request.certificatesFile + " non si possono scrivere: " + *why, kFailure);
    written += "Attestati da stampare scritti in " + *request.certificatesFile + "\n";
  }
  return {.text = written.empty() ? std::string() : "\n" + written,
          .pagedHeading = std::move(lines.heading),
          .pagedBody = std::move(lines.body)};
}

}  // namespace quarvento
