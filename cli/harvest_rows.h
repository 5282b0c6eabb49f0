// The rows of numora-cli harvest, printed as they are found in the format
// the command line asks for, with where each was found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli_common.h"
#include "entry_store.h"
#include "row_format.h"
#include "number_lookup.h"

namespace numora::cli {

class CHarvestRows {
 public:
  // `lookup` is the one whose rows come here; it tells the key each row is of.
  CHarvestRows(Output& out, const RowLayout& layout, const CNumberLookup& lookup);

  // A new file (its name as given, UTF-8; "-" for standard input).
  void BeginSource(const std::string& name);
  void BeginLine(int64_t lineNumber) { m_nLine = lineNumber; }
  // The field about to be looked up (CHarvester's field observer).
  void OnField(int32_t index, std::string_view field, std::string_view looked);
  // The sink of the export stream: one row.
  void Take(const CEntryView& row);

 private:
  Output& m_out;
  CRowPrinter m_printer;
  const CNumberLookup& m_lookup;
  bool m_fast;  // export lines as they come
  // The number of the last row that had one: the text its lookup went by,
  // which stays valid until that lookup's rows, continuation rows among
  // them, have all come.
  std::string_view m_numberAbove;
  std::string m_file;
  int64_t m_nLine = 0;
  int32_t m_nField = 0;
  // The field being looked up, and the text its lookup went by: both stay
  // valid until the next field, and its rows all come before that.
  std::string_view m_written;
  std::string_view m_looked;
};

}  // namespace numora::cli
