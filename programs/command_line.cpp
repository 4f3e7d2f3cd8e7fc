/*
 * Turns the words after the program's name into a finished answer, or into nothing when the
 * program is to run. runQuarvento calls answerCommandLine first and, if that returns nothing, puts
 * the same arguments to asksDsaMode and phraseEditorRequest again, so the three have to agree on
 * what counts as a request to run. The texts depend on the variant, and --registro is passed on to
 * answerRegister without its own word.
 */
#include "programs/command_line.h"

#include <charconv>

#include "programs/register_command.h"

namespace quarvento {
namespace {

std::string programName(Variant variant) {
  return variant == Variant::speech ? "quarventos" : "quarvento";
}

std::string versionText(Variant variant) {
  // The literals around QUARVENTO_VERSION are joined to it before any + is applied, so the macro
  // has to expand to a string literal.
  return programName(variant) + " " QUARVENTO_VERSION "\n";
}

std::string helpText(Variant variant) {
  std::string name = programName(variant);
  std::string what = variant == Variant::speech
                         ? "È la versione per chi usa una sintesi vocale che legge lo schermo.\n"
                         : "Per chi usa una sintesi vocale c'è quarventos.\n";
  // The 28 written out here and in the --frasi refusal does not follow kLessonCount, which
  // lessonArgument checks, so a change of that count must reach both texts.
  return name + " " QUARVENTO_VERSION
         " - esercizi di dattilografia a dieci dita sulla tastiera italiana.\n"
         "Uso: " + name + " [--help | --version | --dsa]\n"
         "     " + name + " --frasi [LEZIONE]\n"
         "     " + name + " --registro [CARTELLA] [--dal GG/MM/AAAA] [--al GG/MM/AAAA]\n"
         "                [--csv FILE] [--html FILE] [--attestati FILE]\n"
         "Va avviato nella cartella degli archivi degli alunni (nome.rec); le frasi\n"
         "LIV01.FRA ... LIV28.FRA che ci sono vengono lette al posto di quelle incluse.\n"
         "Con --frasi apre il correttore delle frasi per l'insegnante, senza nome né\n"
         "archivio: aggiunge, corregge ed elimina le frasi di una lezione (LIVnn.FRA).\n"
         "Con --registro mostra il registro della classe, prima chi è da seguire: per\n"
         "ogni alunno della cartella (quella corrente se non è indicata) lezione,\n"
         "risultato migliore, precisione, minuti a settimana, andamento e tasti deboli;\n"
         "--csv scrive lo stesso per un foglio di calcolo, --html una pagina con i\n"
         "grafici, da guardare o stampare, --attestati un attestato per alunno; --dal e\n"
         "--al limitano il periodo. Nella cartella, elenco.txt (un nome per riga) e\n"
         "obiettivo.txt (lezione, velocità, entro) danno l'elenco della classe e il suo\n"
         "obiettivo.\n"
         "Con --dsa l'alunno lavora nella modalità DSA (senza cronometro né record), che\n"
         "resta per le volte seguenti finché non la toglie nelle preferenze (R).\n" +
         what;
}

std::optional<int> lessonArgument(std::string_view text) {
  int lesson = 0;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), lesson);
  // from_chars stops at the first character that is no digit, so the test of `end` is what rejects
  // "5x". Empty text and a number too big for int come back as a failure, "-3" is read but falls
  // to the range, and "05" is accepted as 5.
  if (failure != std::errc() || end != text.data() + text.size() || lesson < 1 || lesson > kLessonCount)
    return std::nullopt;
  return lesson;
}

}  // namespace

std::optional<PhraseEditorRequest> phraseEditorRequest(const std::vector<std::string_view>& arguments) {
  // Nothing is returned both for other options and for a faulty --frasi; answerCommandLine tells
  // the two apart by looking at the first word.
  if (arguments.empty() || arguments[0] != "--frasi" || arguments.size() > 2) return std::nullopt;
  if (arguments.size() == 1) return PhraseEditorRequest{};
  std::optional<int> lesson = lessonArgument(arguments[1]);
  if (!lesson) return std::nullopt;
  return PhraseEditorRequest{.lesson = lesson};
}

bool asksDsaMode(const std::vector<std::string_view>& arguments) {
  return arguments.size() == 1 && arguments[0] == "--dsa";
}

std::optional<CommandLineAnswer> answerCommandLine(Variant variant,
                                                   const std::vector<std::string_view>& arguments) {
  if (arguments.empty() || asksDsaMode(arguments)) return std::nullopt;
  // A well-formed --frasi leaves here, so the test below meets only the faulty ones, such as
  // "--frasi 29" or "--frasi 3 4".
  if (phraseEditorRequest(arguments)) return std::nullopt;
  if (arguments[0] == "--frasi")
    return CommandLineAnswer{.text = programName(variant) + " --frasi: la lezione va da 1 a 28\n",
                             .toStandardError = true,
                             .exitStatus = kUsageError};
  // arguments[0] exists because an empty list has already returned, so begin() + 1 is at most the
  // end; --registro alone passes an empty list.
  if (arguments[0] == "--registro")
    return answerRegister(std::vector<std::string_view>(arguments.begin() + 1, arguments.end()));
  // Help and version count only when they stand alone: "--help x" falls through to the
  // unrecognised option below, which still prints the help but exits with kUsageError.
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h"))
    return CommandLineAnswer{.text = helpText(variant)};
  if (arguments.size() == 1 && arguments[0] == "--version")
    return CommandLineAnswer{.text = versionText(variant)};
  return CommandLineAnswer{
      .text = programName(variant) + ": opzione non riconosciuta: " + std::string(arguments[0]) +
              "\n" + helpText(variant),
      .toStandardError = true,
      .exitStatus = kUsageError};
}

}  // namespace quarvento
