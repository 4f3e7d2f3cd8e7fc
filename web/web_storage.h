#pragma once
// The pupils' files in the browser. For now they live in memory only: they last until the
// page is closed or reloaded.

#include "console/memory_storage.h"

namespace quarvento {

class WebStorage : public MemoryStorage {
 public:
  WebStorage() = default;
};

}  // namespace quarvento
