// The values a freshly built dictionary file cannot give back as they were:
// the file stores each value with its characters reversed, and a value that
// ends in a lone lead byte reads back with that byte joined to the character
// after it. `numora-cli build` names each one, so the source can be mended.
#pragma once

#include <cstdio>
#include <string>

namespace numora::cli {

// Warns on `err`, one line per value, about the values of the sources that
// their dictionary files change: the source file, its line number, the
// value's bytes and the bytes the file gives back. `forward` and `reverse`
// say for which dictionaries the start-up found such a value while it built
// them (CStartupReport::m_bChangedValue): the sources are read again only
// then. Returns the number of warnings.
int WarnAboutChangedValues(const std::string& dir, bool forward, bool reverse, std::FILE* err = stderr);

}  // namespace numora::cli
