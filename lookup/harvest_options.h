// How bulk input is read and which of its fields are looked up: one value
// that the command line's harvest and the window's Open and drop fill in
// and hand down to the harvester. A field here is read where it takes
// effect (lookup/harvest.cpp) and set on the command line by its option's
// row (cli/harvest_options.h).
#pragma once

#include <cstdint>

#include "input_encoding.h"

namespace numora {

// Input above this many bytes shows its progress while it is harvested (the
// window's status bar, the command line's terminal line); anything smaller
// is read before a display would be worth looking at.
inline constexpr int64_t kProgressInputSize = int64_t{16} << 20;

struct CHarvestOptions {
  // The encoding files are read in: each file's own, as CInputDecoder
  // decides it (a byte-order mark, UTF-16, else the first line that is not
  // plain ASCII), unless one is forced. Lines reach the harvester as CP932.
  InputEncoding encoding = InputEncoding::kAuto;
  // Numbers as people write them: a field is looked up when
  // MayBeWrittenNumber takes it, by the digits NormalizeNumber makes of it,
  // and skipped when there are none.
  bool normalize = false;
};

}  // namespace numora
