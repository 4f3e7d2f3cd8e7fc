// The speech variant, for pupils who use a screen-reading speech synthesiser.
#include "programs/run_quarvento.h"

int main() { return quarvento::runQuarvento(quarvento::Variant::speech); }
