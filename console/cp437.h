#pragma once
// The code page lives on the ground floor with the pupil's files, which are text in it.
#include "pupil/cp437.h"
