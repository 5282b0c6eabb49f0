// How bulk input is read and which of its fields are looked up: one value
// that the command line's harvest and the window's Open and drop fill in
// and hand down to the harvester.
#pragma once

namespace numora {

// The encoding an input file is read in: decided per file (a byte-order
// mark, UTF-16, else the first line that is not plain ASCII), or forced.
enum class InputEncoding { kAuto, kCp932, kUtf8 };

struct CHarvestOptions {
  // The file readers of the core (OpenTextFile, HarvestFiles) take the bytes
  // as CP932; the command line's reader decides by this.
  InputEncoding encoding = InputEncoding::kCp932;
  // Numbers as people write them: a field is looked up when
  // MayBeWrittenNumber takes it, by the digits NormalizeNumber makes of it,
  // and skipped when there are none.
  bool normalize = false;
};

}  // namespace numora
