/*
 * Reads the source texts again and prints a warning for each value whose bytes change when its
 * characters are reversed twice, once for storing and once for reading back. The two flags choose
 * which side of each pair is tested; with neither set, no source is opened. A source that cannot
 * be read is passed over and adds nothing to the count.
 */
#include "changed_values.h"

#include <string_view>

#include "cli_common.h"
#include "cp932.h"
#include "locked_file.h"
#include "startup_options.h"
#include "text_scan.h"

namespace numora::cli {

namespace {

std::string HexBytes(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    if (!out.empty()) out += ' ';
    AppendHexByte(out, static_cast<unsigned char>(c));
  }
  return out;
}

}  // namespace

int WarnAboutChangedValues(const std::string& dir, bool wantForward, bool wantReverse, std::FILE* err) {
  if (!wantForward && !wantReverse) return 0;

  // One pass over each source, taking each line's pair by the import's own
  // rule: the work grows with the sources, whatever the number of values
  // to name.
  int warnings = 0;
  for (const char* source : {"ntt.txt", "mobile.txt"}) {
    std::string bytes;
    if (!ReadWholeFile(InDir(dir, source), bytes)) continue;
    int lineNumber = 0;
    std::string stripped[2];
    text_scan::ForEachSourceLine(text_scan::ReadableText(bytes), [&](const text_scan::SourceLine& line) {
      // Counted before the pair is taken, so lines that hold none still advance the number
      // printed.
      ++lineNumber;
      std::string_view key, value;
      if (!text_scan::PairFields(line, key, value, stripped)) return;
      // The reverse file stores the key as its value, so one line can give two warnings.
      const struct {
        bool wanted;
        std::string_view value;
        const char* file;
      } orientations[] = {{wantForward, value, kForwardFileName}, {wantReverse, key, kReverseFileName}};
      for (const auto& o : orientations) {
        if (!o.wanted || cp932::ReverseCharsRoundTrips(o.value)) continue;
        const char* where = o.value.find('\0') == std::string_view::npos ? "ends in a lone lead byte"
                                                                           : "has a lone lead byte before its zero byte";
        // For example, 41 81 is stored as 81 41, which then reads as one two-byte character and
        // comes back as 81 41.
        std::fprintf(err, "numora-cli: warning: %s line %d: the value %s %s; %s gives it back as %s\n", source,
                     lineNumber, HexBytes(o.value).c_str(), where, o.file,
                     HexBytes(cp932::ReverseChars(cp932::ReverseChars(o.value))).c_str());
        ++warnings;
      }
    });
  }
  return warnings;
}

}  // namespace numora::cli
