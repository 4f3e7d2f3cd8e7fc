#pragma once
// The code page sits below the console, with the pupil's files that are text in it too.
#include "text/cp437.h"
