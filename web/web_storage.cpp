#include "web/web_storage.h"
