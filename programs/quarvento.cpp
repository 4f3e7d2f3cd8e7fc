// The standard program.
#include "programs/run_quarvento.h"

int main() { return quarvento::runQuarvento(quarvento::Variant::standard); }
