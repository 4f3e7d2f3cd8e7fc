/*
 * Compares a speed with the inclusive bound: exactly 1500 still passes.
 */
#include "pupil/result_validity.h"

namespace quarvento {

bool isHumanResult(float speed) { return speed <= kFastestHumanSpeed; }

}  // namespace quarvento
