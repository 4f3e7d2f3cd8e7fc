#pragma once
// Numbers as the program writes them to files and within its sentences.

#include <string>

namespace quarvento {

// The shortest form of the single-precision value, "0" for zero, a fraction without its
// leading zero (.5, -.25).
std::string formatNumberBare(double n);

}  // namespace quarvento
