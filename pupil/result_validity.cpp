#include "pupil/result_validity.h"

namespace quarvento {

// A whole phrase within one clock step gives at least 18 steps a second times its length a
// minute: beyond the bound for any phrase longer than a key.
bool isHumanSpeed(double keysPerMinute) { return keysPerMinute <= kFastestHumanSpeed; }

}  // namespace quarvento
