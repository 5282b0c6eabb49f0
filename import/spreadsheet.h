// The cells of one sheet of a spreadsheet, read from the files the ministry
// publishes: .xls (BIFF8, through FreeXL), .xlsx (a zip of XML, through
// libzip and expat) and CSV saved from either. No reader here parses a
// binary or compressed format itself.
//
// Every cell comes out as CP932 text, as every text inside the system is. A
// number cell comes out as its digits (11200.0 as "11200"); the width it had
// as text is the layout's to restore, as only the column says it.
//
// Nothing in a file is trusted: the bytes read from each member of an
// archive, the number of rows and of cells, and the size of each cell are
// bounded, so time and memory follow what the file really holds and a file
// that claims or expands to more is refused with a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace numora::allocation {

struct CSheetLimits {
  std::size_t m_nMemberBytes = 64u << 20;  // bytes expanded from one member of an .xlsx
  std::size_t m_nFileBytes = 64u << 20;    // bytes of a whole .xls or CSV file
  std::size_t m_nRows = 200000;            // rows of the sheet, counting empty ones
  std::size_t m_nColumns = 64;             // columns that hold a value
  std::size_t m_nCells = 2000000;          // cells that hold a value, shared strings included
  std::size_t m_nCellBytes = 4096;         // bytes of one cell's text
};

struct CSheet {
  std::string m_strName;                        // the sheet's name (CP932); empty for CSV
  std::vector<std::vector<std::string>> m_Rows;  // from the first row; a row may be shorter than others
};

// What a reader makes of a file: the sheet, or why there is none.
struct CSheetResult {
  bool m_bOk = false;
  CSheet m_Sheet;
  std::string m_strError;  // a short English phrase, without the file's name
};

enum class SheetFormat { kXls, kXlsx, kCsv };

// The format the bytes open with: the compound-file signature is .xls, the
// zip signature .xlsx, anything else is read as CSV.
SheetFormat FormatOfBytes(std::string_view head);

// The sheet named `preferred` (UTF-8), or the first sheet when none has that
// name.
CSheetResult ReadXlsx(std::string_view bytes, std::string_view preferred, const CSheetLimits& limits = {});
// FreeXL reads from a path only.
CSheetResult ReadXlsFile(const std::string& path, std::string_view preferred, const CSheetLimits& limits = {});
// CSV as Excel saves it: UTF-8 (with or without its byte-order mark) or
// CP932, fields in double quotes where they hold a comma, a quote or a line
// end.
CSheetResult ReadCsv(std::string_view bytes, const CSheetLimits& limits = {});
// Any of the three, found by its first bytes.
CSheetResult ReadSheetFile(const std::string& path, std::string_view preferred, const CSheetLimits& limits = {});

}  // namespace numora::allocation
