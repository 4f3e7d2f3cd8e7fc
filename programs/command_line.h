#pragma once
// The few command-line options: the programs take none to run, --help and --version only
// answer and exit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/program_state.h"

namespace quarvento {

// The exit status of a command line the program does not take.
inline constexpr int kUsageError = 2;

struct CommandLineAnswer {
  std::string text;  // UTF-8
  bool toStandardError = false;
  int exitStatus = 0;
  // On a terminal these lines are paged, the heading kept on top, and `text` follows them;
  // into a pipe they are written whole before it.
  std::vector<std::string> pagedHeading = {}, pagedBody = {};
};

// quarvento --frasi [N]: the teacher's phrase editor, lesson N or asked, with no pupil.
struct PhraseEditorRequest {
  std::optional<int> lesson;
};
std::optional<PhraseEditorRequest> phraseEditorRequest(const std::vector<std::string_view>& arguments);

// quarvento --dsa: the program as usual, the pupil's DSA mode turned on (and kept).
bool asksDsaMode(const std::vector<std::string_view>& arguments);

// What the arguments ask for; nothing when the program is to run as usual, or to open the
// phrase editor alone (a lesson that is not 1 to 28 is answered here).
std::optional<CommandLineAnswer> answerCommandLine(Variant variant,
                                                   const std::vector<std::string_view>& arguments);

}  // namespace quarvento
