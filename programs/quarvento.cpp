// The standard program.
#include "programs/run_quarvento.h"

// Hands the arguments after the program's name to runQuarvento as the standard variant.
int main(int argc, char** argv) {
  return quarvento::runQuarvento(quarvento::Variant::standard, {argv + 1, argv + argc});
}
