// Any bytes a terminal may send, cut anywhere, give only well-formed keys.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/key_decoder.h"

namespace {

// A key handed on is a character other than 0, or a scan code other than 0.
void checkKeys(const std::vector<quarvento::Key>& keys) {
  for (quarvento::Key key : keys) {
    bool plain = key.isCharacter() && key.character() != '\0';
    bool special = key.isScan() && key.scanCode() != '\0';
    if (!plain && !special) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quarvento::KeyDecoder decoder;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte says where the input is cut, as reads from a terminal would cut it.
  std::size_t step = size > 0 ? data[0] % 7 + 1 : 1;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    checkKeys(decoder.feed(bytes.substr(at, step)));
    if (data[at] & 0x80) checkKeys(decoder.expire());
  }
  checkKeys(decoder.expire());
  if (decoder.pending()) std::abort();
  return 0;
}
