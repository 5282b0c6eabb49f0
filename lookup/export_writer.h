// The text forms of a whole result list without building the whole text:
// the stored form streamed to a sink (what Save writes, and what numora-cli
// prints), and the clipboard form built only up to a bound.
//
// A list of N rows harvested from one line of L bytes exports N times L
// bytes, which for a long line of numbers soon passes what memory holds:
// saving streams it, and copying refuses it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "numora_doc.h"

namespace numora {

// The largest clipboard form Copy makes: 64 MiB, the terminating zero byte
// included. A list of 300,000 ordinary rows takes about 20 MB; beyond the
// bound the text would be of no use to the program it is pasted into, and
// the clipboard would hold it (and the platform's copies of it) in memory.
inline constexpr std::size_t kClipboardLimit = std::size_t{64} << 20;

// Takes the next piece of exported text; false when it could not be written,
// which ends the export. Pieces hold whole lines.
using ExportSink = std::function<bool(std::string_view bytes)>;

// Writes the stored form of `doc` (each export line followed by LF, in row
// order; nothing for an empty list) to `sink`, in pieces of about 64 KB (or
// one line, when a line is longer). True when the sink took every piece.
bool WriteStoredForm(const CNumoraDoc& doc, const ExportSink& sink);
// The same to a C stream; false as soon as a write fails (errno tells why).
// The caller flushes and closes the stream, and checks that too.
bool WriteStoredForm(const CNumoraDoc& doc, std::FILE* stream);

// The clipboard form of `doc` (each export line followed by LF CR, then one
// zero byte) into `block`. False, with `block` empty and nothing else
// changed, when it would be longer than `limit` bytes or memory runs out:
// Copy then places nothing, as for any memory failure.
bool BuildClipboardForm(const CNumoraDoc& doc, std::string& block, std::size_t limit = kClipboardLimit);

}  // namespace numora
