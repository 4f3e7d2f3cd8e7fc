#include "programs/run_quarvento.h"

#include <csignal>
#include <cstdio>
#include <optional>

#include "console/console.h"
#include "navigation/navigation.h"
#include "posix_storage/posix_storage.h"
#include "programs/command_line.h"
#include "programs/register_pager.h"
#include "sdl_sound/sdl_sound.h"
#include "speech/espeak_speaker.h"
#include "terminal/terminal_device.h"
#include "userdata/user_archive.h"

namespace quarvento {
namespace {

void printError(const std::string& utf8Text) { std::fputs(utf8Text.c_str(), stderr); }

TerminalStyle styleOf(Variant variant) {
  return variant == Variant::speech ? TerminalStyle::speech : TerminalStyle::standard;
}

}  // namespace

int runQuarvento(Variant variant, const std::vector<std::string_view>& arguments) {
  if (std::optional<CommandLineAnswer> answer = answerCommandLine(variant, arguments)) {
    if (!answer->pagedBody.empty() && needsPaging(answer->pagedHeading.size() + answer->pagedBody.size())) {
      if (int signal = pageOnTerminal(answer->pagedHeading, answer->pagedBody)) return 128 + signal;
    } else {
      for (const auto* lines : {&answer->pagedHeading, &answer->pagedBody})
        for (const std::string& line : *lines) std::fputs((line + "\n").c_str(), stdout);
    }
    std::fputs(answer->text.c_str(), answer->toStandardError ? stderr : stdout);
    return answer->exitStatus;
  }
  // A file-size limit (a shell's "ulimit -f") then fails the write, which the failure path
  // reports naming the file, instead of killing the program on the alternate screen.
  std::signal(SIGXFSZ, SIG_IGN);
  std::optional<TerminalDevice> terminal;
  try {
    terminal.emplace(styleOf(variant));
  } catch (const TerminalUnavailable& unavailable) {
    printError(std::string(unavailable.what()) + "\n");
    return 1;
  }
  PosixStorage directory;
  // Built inside the try, so that a sound that cannot start still gives the terminal back.
  std::optional<SdlSound> sound;
  std::optional<EspeakSpeaker> speaker;
  std::optional<Console> console;
  std::optional<ProgramState> state;
  try {
    sound.emplace();  // opens the audio device on its own thread: the title screen does not wait
    console.emplace(*terminal, *sound, directory);
    state.emplace(*console, variant);
    state->session.dsaAsked = asksDsaMode(arguments);
    speaker.emplace(*sound);  // loads nothing until the DSA mode has a phrase said
    state->session.speaker = &*speaker;
    if (std::optional<PhraseEditorRequest> editor = phraseEditorRequest(arguments))
      runPhraseEditorAlone(*state, editor->lesson);
    else
      runProgram(*state);
    terminal->restore();
    return 0;
  } catch (const ConsoleError& failure) {
    if (state) fatalError(*state, failure);
    terminal->restore();
    // Where the failure lines stay on the terminal, the report does not repeat them.
    printError(failureReport(failure, !(state && terminal->keepsScreenAfterRestore())));
    return 1;
  } catch (const InputEnded& ending) {
    terminal->restore();
    return 128 + ending.signalNumber;
  } catch (const TerminalUnavailable& unavailable) {  // taken back after a stop, it refused
    terminal->restore();
    printError(std::string(unavailable.what()) + "\n");
    return 1;
  } catch (const std::exception& unexpected) {
    terminal->restore();
    printError(std::string("Quarvento si è fermato per un errore imprevisto: ") + unexpected.what() +
               "\n");
    return 1;
  } catch (...) {
    terminal->restore();
    printError("Quarvento si è fermato per un errore imprevisto.\n");
    return 1;
  }
}

}  // namespace quarvento
