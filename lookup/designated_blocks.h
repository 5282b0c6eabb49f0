// Which number blocks the ministry has designated, for the kinds of number
// whose allocation files were imported (numora-cli import), and the date each
// kind's file was current on.
//
// designated.txt sits beside format.txt; the text rules of every source
// apply (CP932, CR LF, comma fields). Three kinds of line, each a keyword
// and its fields:
//
//   kind,090,2026-10-01   a kind of number that was imported and the date
//                         its file carried; the lines below belong to it
//   scope,090             a number that begins with these digits is of this
//                         kind, and is measured against its blocks
//   block,090123          a block designated to a carrier and in use
//
// A kind of the fixed lines ("fixed-01" for the area codes 01...) has a
// scope line per area code its file names. Lines of another form, and scope
// or block lines before the first kind, are passed over: the file is ours,
// and a line we do not know is no reason to lose the rest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "locked_file.h"

namespace numora {

inline constexpr const char* kDesignatedFileName = "designated.txt";

struct CDesignatedKind {
  std::string m_strKind;  // "090", "0120", "020-14", "fixed-03"
  std::string m_strDate;  // YYYY-MM-DD
  std::vector<std::string> m_Scopes;
  std::vector<std::string> m_Blocks;
};

class CDesignatedBlocks {
 public:
  // Replaces the kinds by those of `bytes`.
  void LoadBytes(std::string_view bytes);
  // A missing file gives no kinds and is no fault (kinds never imported keep
  // the rules of format.txt alone); false, with `fault`, for a file that is
  // there but cannot be read.
  bool LoadFile(const std::string& path, FileFault* fault = nullptr);
  // The file's bytes for the kinds held, in their order: CR LF line ends.
  std::string ToBytes() const;

  const CDesignatedKind* Find(std::string_view kind) const;
  // The newest date of the kinds held; empty when none.
  std::string NewestDate() const;

  std::vector<CDesignatedKind> m_Kinds;
};

// The date of the data in `dir` (empty: the current folder), as a user is
// told it: the newest allocation file imported there (designated.txt),
// otherwise the newest "last changed in ... YYYY-MM-DD" of the sources'
// README.md; empty when neither says.
std::string DataDateOf(const std::string& dir);

}  // namespace numora
