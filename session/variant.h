#pragma once
// The two programs differ only in this: the speech variant is for pupils who use a screen
// reader.

namespace quarvento {

enum class Variant { standard, speech };

// Where the program runs: a few texts name the place (a terminal command, the way out).
enum class Edition { terminal, browser };

}  // namespace quarvento
