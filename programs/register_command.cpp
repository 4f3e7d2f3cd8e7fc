/*
 * Answers --registro: the arguments become a RegisterRequest, the folder's archives become a class
 * register, and the sheet, the page and the certificates are written if asked for, in that order.
 * The table is not printed here but returned as heading and body lines, which the caller pages or
 * prints, with a line of text for each output written. The first problem ends the command with a
 * refusal on standard error; outputs written before it stay on disk, and the table is then not
 * shown.
 */
#include "programs/register_command.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/console_error.h"
#include "console/local_clock.h"
#include "posix_storage/posix_storage.h"
#include "pupil/class_goal.h"
#include "register/class_register.h"
#include "register/register_page.h"
#include "register/register_table.h"

namespace quarvento {
namespace {

// The exit status when the arguments were understood but the folder could not be read or a file
// not written; wrong arguments give kUsageError instead.
constexpr int kFailure = 1;

struct RegisterRequest {
  std::filesystem::path folder = ".";
  std::optional<std::string> csvFile, htmlFile, certificatesFile;
  // Either end may be missing after readRequest; answerRegister then fills in `to`, while a
  // missing `from` stays missing.
  RegisterPeriod period;
};

CommandLineAnswer refusal(const std::string& why, int status) {
  return {.text = "quarvento --registro: " + why + "\n", .toStandardError = true, .exitStatus = status};
}

std::string folderOf(const std::string& fileName) {
  std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  // A bare "voti.csv" has an empty parent path, which stands for the current folder and becomes
  // "."; "classe/voti.csv" gives "classe".
  return folder.empty() ? std::string(".") : folder.string();
}

// Why a file cannot be written, in words a teacher can act on.
std::string whyNotWritten(const ConsoleError& failure, const std::string& fileName, bool openingFolder) {
  std::string folder = folderOf(fileName);
  switch (failure.errorNumber) {
    case error::kPathNotFound: return "la cartella " + folder + " non esiste";
    // The same error number means two things, told apart by the step that failed: on opening, the
    // parent is not a folder; on writing, the name is already held by something that is not a
    // file.
    case error::kPathFileAccessError:
      return openingFolder ? folder + " non è una cartella"
                                        : fileName + " è una cartella o un altro oggetto, non un file";
    case error::kPermissionDenied:
      // The storage's own detail is preferred when there is one, here and in the default case.
      return failure.detail.empty() ? "non hai il permesso di scrivere nella cartella " + folder : failure.detail;
    case error::kDiskFull: return "il disco è pieno";
    case error::kBadFileName: return "il nome non va bene per un file";
    default: return failure.detail.empty() ? "errore di scrittura" : failure.detail;
  }
}

// A file the teacher named, put in place whole by the storage of its folder, as a pupil's
// archive is (the old one stays if writing fails; mode and owner kept). Nothing when
// written, else why not.
std::optional<std::string> writeWhole(const std::string& fileName, const std::string& content) {
  // Two nested tries, so that whyNotWritten learns which step failed: the inner one catches the
  // replacing of the file, the outer one the opening of its folder.
  try {
    PosixStorage folder(folderOf(fileName));
    try {
      // The storage is already opened on the parent folder, so it is given the last part of the
      // path alone.
      folder.replaceWhole(std::filesystem::path(fileName).filename().string(), content);
    } catch (const ConsoleError& failure) {
      return whyNotWritten(failure, fileName, false);
    }
  } catch (const ConsoleError& failure) {
    return whyNotWritten(failure, fileName, true);
  }
  return std::nullopt;
}

// The folder as a full path for the headings. With the current folder /scuola/classe, "." becomes
// "/scuola/classe/" once normalised and loses its final slash; the root "/" keeps it because of
// the size test. If the full path cannot be found, the folder is shown as it was given.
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
  // Needed because request.folder already holds "." by default, so its value cannot show whether a
  // folder was named; a second one is refused.
  bool folderGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument(arguments[i]);
    bool takesFile = argument == "--csv" || argument == "--html" || argument == "--attestati";
    bool takesDate = argument == "--dal" || argument == "--al";
    if (takesFile || takesDate) {
      if (i + 1 >= arguments.size())
        return "manca " + std::string(takesFile ? "il nome del file" : "la data") + " dopo " + argument;
      // Moving i here makes the loop skip the value, which is therefore never read as an option or
      // a folder. An option given twice keeps its last value.
      std::string value(arguments[++i]);
      if (takesFile) {
        (argument == "--csv" ? request.csvFile : argument == "--html" ? request.htmlFile : request.certificatesFile) = value;
        continue;
      }
      // Dates are turned into day numbers, so that the two ends can be compared as integers below.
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
  // Checked after the loop because --dal and --al may come in either order. Equal days pass and
  // make a period of one day; with only one end given nothing is compared.
  if (request.period.from && request.period.to && *request.period.from > *request.period.to)
    return "il periodo finisce (--al) prima di cominciare (--dal)";
  return std::nullopt;
}

}  // namespace

CommandLineAnswer answerRegister(const std::vector<std::string_view>& arguments) {
  RegisterRequest request;
  // The arguments are checked whole before the folder is opened, so a mistyped option leaves no
  // file half asked for.
  if (std::optional<std::string> problem = readRequest(arguments, request)) return refusal(*problem, kUsageError);
  // Without --al the register is seen from today: "fermo da 20 giorni" counts to today.
  std::string today = localDateDayFirst();
  if (!request.period.to) request.period.to = dayNumber(today);
  ClassRegister classRegister;
  try {
    PosixStorage folder(request.folder.string());
    classRegister = buildClassRegister(folder, request.period);
  } catch (const ConsoleError& failure) {
    return refusal(unreadFolderText(failure, request.folder.string()), kFailure);
  }
  std::string name = folderName(request.folder);
  RegisterLines lines = registerLines(classRegister, name);
  std::string written;
  if (request.csvFile) {
    // `why` holds a value only on failure: writeWhole returns nothing when the file is in place.
    if (std::optional<std::string> why = writeWhole(*request.csvFile, registerCsv(classRegister)))
      return refusal("il foglio " + *request.csvFile + " non si può scrivere: " + *why, kFailure);
    written += "Foglio per il calcolo scritto in " + *request.csvFile + "\n";
  }
  if (request.htmlFile) {
    std::optional<std::string> why;
    std::string pages;
    // The page may be split over several files, so the callback notes which one failed in `pages`
    // and the reason in `why`. Reading *why below relies on writeRegisterPages returning false
    // only after the callback has done so.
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
  // The empty line sets the confirmations apart from the table printed before them; with no file
  // written the text stays empty. The exit status keeps its default of 0.
  return {.text = written.empty() ? std::string() : "\n" + written,
          .pagedHeading = std::move(lines.heading),
          .pagedBody = std::move(lines.body)};
}

}  // namespace quarvento
