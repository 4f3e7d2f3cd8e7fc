#pragma once

#include <cstdlib>

namespace quarvento::testing {

// How many times longer a test waits for what it waits on the real clock:
// $QUARVENTO_TEST_PATIENCE, at least 1. The sanitizer builds set it, their programs running
// several times slower beside builds on a busy machine; every bound is meant for the program
// as pupils get it, and the default build keeps it as written.
inline double patience() {
  static const double factor = [] {
    const char* text = std::getenv("QUARVENTO_TEST_PATIENCE");
    double value = text != nullptr ? std::atof(text) : 1.0;
    return value >= 1.0 ? value : 1.0;
  }();
  return factor;
}

}  // namespace quarvento::testing
