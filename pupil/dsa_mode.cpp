#include "pupil/dsa_mode.h"

namespace quarvento {
namespace {

constexpr std::string_view kOnLine = "DSA;1";
constexpr std::string_view kOffLine = "DSA;0";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string dsaModeFileName(std::string_view archiveFileName) {
  constexpr std::string_view kArchiveExtension = ".rec";
  std::string_view base = archiveFileName;
  if (base.ends_with(kArchiveExtension)) base.remove_suffix(kArchiveExtension.size());
  return std::string(base) + std::string(kDsaModeExtension);
}

std::string encodeDsaMode(bool on) { return std::string(on ? kOnLine : kOffLine) + std::string(kLineEnd); }

bool decodeDsaMode(std::string_view bytes) {
  // An editor may have dropped the CR or the whole line end.
  if (bytes.ends_with("\n")) bytes.remove_suffix(1);
  if (bytes.ends_with("\r")) bytes.remove_suffix(1);
  return bytes == kOnLine;
}

}  // namespace quarvento
