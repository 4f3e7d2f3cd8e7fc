#pragma once
// Two programs that wrote one archive meanwhile, without seeing each other (a browser tab and
// a terminal program on one class folder): the change of one laid over the file the other
// left, so that neither loses a result.

#include <optional>
#include <string>
#include <string_view>

namespace quarvento {

// `base` is the archive as this program last read or wrote it, `ours` what it means to write
// now, `theirs` what the file holds now. The results of `ours` that `base` lacks join the
// table of `theirs` (the ten fastest stay); a setting or the lesson is ours where we changed
// it, theirs otherwise. Empty when one of the three is not a whole archive.
std::optional<std::string> mergeArchives(std::string_view base, std::string_view ours,
                                         std::string_view theirs);

}  // namespace quarvento
