#pragma once
// The two programs differ only in this: the speech variant is for pupils who use a screen
// reader.

namespace quarvento {

enum class Variant { standard, speech };

}  // namespace quarvento
