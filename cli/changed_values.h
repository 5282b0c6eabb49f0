// The values a freshly built dictionary file cannot give back as they were:
// the file stores each value with its characters reversed, and a value that
// ends in a lone lead byte reads back with that byte joined to the character
// after it. `numora-cli build` names each one, so the source can be mended.
#pragma once

#include <cstdio>
#include <string>

#include "cli_dictionaries.h"
#include "tel_database.h"

namespace numora::cli {

// The message printer of `build`, which also notes which dictionaries were
// built from the sources (and so written), by the notice each build begins
// with.
class BuildNoticePrinter : public MessagePrinter {
 public:
  using MessagePrinter::MessagePrinter;
  void ShowMessage(std::string_view cp932Text) override;
  bool ForwardBuilt() const { return m_bForwardBuilt; }
  bool ReverseBuilt() const { return m_bReverseBuilt; }

 private:
  bool m_bForwardBuilt = false;
  bool m_bReverseBuilt = false;
};

// Warns on `err`, one line per value, about the values of `forward` and
// `reverse` (either may be null: not built from the sources) that their
// dictionary files change: the source file, its line number, the value's
// bytes and the bytes the file gives back. The sources are read again only
// when there is such a value. Returns the number of warnings.
int WarnAboutChangedValues(const std::string& dir, const CTelDataBase* forward, const CTelDataBase* reverse,
                           std::FILE* err = stderr);

}  // namespace numora::cli
