// The result list as text leaving the program: the saved file and the
// clipboard text. Each form is built in exactly one place.
#pragma once

#include <optional>
#include <string>

#include "numora_doc.h"

namespace numora {

// Writes the saved form of `doc` (every export line followed by LF) to the
// open descriptor, streamed so that a list of long lines never has to fit in
// memory as one text. 0, or the errno value of the write that failed (-1
// when it set none).
int WriteSavedList(const CNumoraDoc& doc, int fd);

// The clipboard form of `doc`: every export line followed by LF CR, then one
// zero byte. None when the text would pass the clipboard bound or memory runs
// out: Copy then places nothing, as when no memory block can be had.
std::optional<std::string> ClipboardListText(const CNumoraDoc& doc);

}  // namespace numora
