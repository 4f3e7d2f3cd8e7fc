#include "programs/run_quarvento.h"

#include <csignal>
#include <cstdio>
#include <optional>

#include "console/console.h"
#include "navigation/navigation.h"
#include "posix_storage/posix_storage.h"
#include "programs/command_line.h"
#include "programs/register_pager.h"
#include "runner/run_ending.h"
#include "sdl_sound/sdl_sound.h"
#include "speech/espeak_speaker.h"
#include "terminal/terminal_device.h"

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
  PosixStorage directory;
  // Built inside the try, so that a sound that cannot start still gives the terminal back.
  std::optional<TerminalDevice> terminal;
  std::optional<SdlSound> sound;
  std::optional<EspeakSpeaker> speaker;
  std::optional<Console> console;
  std::optional<ProgramState> state;
  RunEnding ending;
  try {
    terminal.emplace(styleOf(variant));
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
  } catch (...) {
    ending = endingOfFailure(state ? &*console : nullptr, terminal && terminal->keepsScreenAfterRestore());
  }
  if (terminal) terminal->restore();
  printError(ending.report);
  return ending.exitStatus;
}

}  // namespace quarvento
