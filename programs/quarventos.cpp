// The speech variant, for pupils who use a screen-reading speech synthesiser.
#include "programs/run_quarvento.h"

int main(int argc, char** argv) {
  return quarvento::runQuarvento(quarvento::Variant::speech, {argv + 1, argv + argc});
}
