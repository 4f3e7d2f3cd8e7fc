/*
 * Converts the DSA mode and its background to and from the small file's bytes; both decoders pick
 * their line through lineOf, compare it exactly and fall back to a default on anything else.
 */
#include "pupil/dsa_mode.h"

namespace quarvento {
namespace {

constexpr std::string_view kOnLine = "DSA;1";
constexpr std::string_view kOffLine = "DSA;0";
constexpr std::string_view kPaleBlueLine = "SFONDO;azzurro";
constexpr std::string_view kLineEnd = "\r\n";

// The file's line `index` (0-based) without its line end; an editor may have dropped the
// CR or the last line end.
std::string_view lineOf(std::string_view bytes, int index) {
  // Drops one line a turn; a file with too few lines gives an empty view, which matches no known
  // line.
  for (; index > 0; --index) {
    std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return {};
    bytes.remove_prefix(end + 1);
  }
  bytes = bytes.substr(0, bytes.find('\n'));
  if (bytes.ends_with("\r")) bytes.remove_suffix(1);
  return bytes;
}

}  // namespace

std::string dsaModeFileName(std::string_view archiveFileName) {
  constexpr std::string_view kArchiveExtension = ".rec";
  std::string_view base = archiveFileName;
  // A name without .rec is kept whole and the extension added to it.
  if (base.ends_with(kArchiveExtension)) base.remove_suffix(kArchiveExtension.size());
  return std::string(base) + std::string(kDsaModeExtension);
}

std::string encodeDsaMode(bool on, DsaBackground background) {
  std::string bytes = std::string(on ? kOnLine : kOffLine) + std::string(kLineEnd);
  // Written whether the mode is on or off, so that the chosen background outlives turning it off.
  if (background == DsaBackground::paleBlue) bytes += std::string(kPaleBlueLine) + std::string(kLineEnd);
  return bytes;
}

bool decodeDsaMode(std::string_view bytes) { return lineOf(bytes, 0) == kOnLine; }

DsaBackground decodeDsaBackground(std::string_view bytes) {
  return lineOf(bytes, 1) == kPaleBlueLine ? DsaBackground::paleBlue : DsaBackground::cream;
}

}  // namespace quarvento
