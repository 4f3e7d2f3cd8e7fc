#pragma once
// Whether a pupil works in the DSA mode (no clock, a voice, the word being typed marked):
// kept in a small file beside the archive, with its 8-character base and the extension
// ".dsa", so that the archive's 17 lines stay as every reader of archives knows them.
//
// The file holds one line, code page 437, ended by CR LF:
//   DSA;1        the mode is on
//   DSA;0        the mode is off (turned off in the preferences)
// and, where the pupil chose the pale blue background of the browser's phrase rows, a
// second line:
//   SFONDO;azzurro
// A missing file, or one whose first line is anything else, is the mode off; a missing or
// unknown second line is the cream background.

#include <string>
#include <string_view>

namespace quarvento {

inline constexpr std::string_view kDsaModeExtension = ".dsa";

// The background of the phrase rows in the browser edition, both with strong contrast.
enum class DsaBackground { cream, paleBlue };

// The mode's file beside an archive: abcdefgh.rec gives abcdefgh.dsa.
std::string dsaModeFileName(std::string_view archiveFileName);

std::string encodeDsaMode(bool on, DsaBackground background = DsaBackground::cream);
bool decodeDsaMode(std::string_view bytes);
DsaBackground decodeDsaBackground(std::string_view bytes);

}  // namespace quarvento
