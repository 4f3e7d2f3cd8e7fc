#pragma once
// Whether a pupil works in the DSA mode (no clock, a voice, the word being typed marked):
// kept in a small file beside the archive, with its 8-character base and the extension
// ".dsa", so that the archive's 17 lines stay as every reader of archives knows them.
//
// The file holds one line, code page 437, ended by CR LF:
//   DSA;1        the mode is on
//   DSA;0        the mode is off (turned off in the preferences)
// A missing file, or one that holds anything else, is the mode off.

#include <string>
#include <string_view>

namespace quarvento {

inline constexpr std::string_view kDsaModeExtension = ".dsa";

// The mode's file beside an archive: abcdefgh.rec gives abcdefgh.dsa.
std::string dsaModeFileName(std::string_view archiveFileName);

std::string encodeDsaMode(bool on);
bool decodeDsaMode(std::string_view bytes);

}  // namespace quarvento
