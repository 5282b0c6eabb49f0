// The two layouts the ministry publishes its number-allocation files in,
// found by their header rows (never by a file's name, which changes with
// every version), and what a sheet of either says: the kind of number, the
// date the file was current on, and each block with its carrier.
//
// Layout A, the fixed lines: a title row with the date, then the header
// 番号区画コード, 番号, 市外局番, 市内局番, 事業者 (or 指定事業者), 使用状況 (an
// older version has an MA column too); the columns are taken by their names.
// Each row is one six-digit block (0, the area code, the local code) and
// whether it is in use (使用中).
//
// Layout B, the matrix files of the other kinds (060 to 090, 020, 050,
// 0120, 0800, 0570, 0990): title rows with the kind and the date, then a
// header of a first column and ten columns headed 0 to 9 (full-width digits
// too). Each row's first cell is a base number; the cell under digit d holds
// the legal name of the carrier that holds base + d, or nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "spreadsheet.h"

namespace numora::allocation {

// A kind of number that the matrix files publish.
struct CKindInfo {
  const char* m_pszKind;       // its name in designated.txt and the report: "090", "020-14"
  const char* m_pszPrefix;     // the digits every block of it begins with
  std::size_t m_nBlockLength;  // digits of a block: base and one digit
  const char* m_pszData;       // the data text of its carrier records (UTF-8)
  const char* m_pszCodeSuffix; // what a carrier's code gets for its records of this kind
  bool m_bVoiceMobile;         // 060 to 090: the carriers' own records, with their mail domain
};

// The kinds, in the order their blocks are written.
const std::vector<CKindInfo>& MatrixKinds();
const CKindInfo* FindKind(std::string_view kind);

enum class AllocationLayout { kFixedLines, kMatrix };

struct CAllocatedBlock {
  std::string m_strBlock;    // ASCII digits
  std::string m_strCarrier;  // the legal name as the file writes it (CP932)
  bool m_bInUse = true;      // layout A: 使用中; layout B: always
};

struct CAllocationFile {
  AllocationLayout m_nLayout = AllocationLayout::kMatrix;
  std::string m_strKind;  // "090"; "fixed-01" for the fixed lines of area codes 01...
  const CKindInfo* m_pKind = nullptr;  // the matrix kind; null for the fixed lines
  std::string m_strDate;               // YYYY-MM-DD
  std::vector<CAllocatedBlock> m_Blocks;
  std::vector<std::string> m_AreaCodes;  // layout A: the area codes it names, with their 0, sorted
};

struct CLayoutResult {
  bool m_bOk = false;
  CAllocationFile m_File;
  std::string m_strError;  // a short English phrase, without the file's name
};

// Finds the layout of `sheet` and reads its blocks. A sheet of neither
// layout, a sheet without a date, a block of the wrong length for its kind,
// a base that does not belong to the kind, or a block given twice are
// errors.
CLayoutResult ReadAllocationSheet(const CSheet& sheet);

// ---- the pieces, for their tests ---------------------------------------------

// Full-width ASCII letters, digits, the full-width space and common
// punctuation as their ASCII forms, and white space trimmed; other
// characters stay as they are (CP932 in, CP932 out).
std::string FoldWidth(std::string_view cp932);
// The date of an era form ("令和8年10月1日", "(令和元年5月1日現在)", also
// 平成 and a western year "2026年10月1日") somewhere in `text` (CP932,
// folded or not), as YYYY-MM-DD; empty when none.
std::string FindDate(std::string_view cp932);
// A number cell's digits with the width its column gives them: `width` digits
// with leading zeros (番号区画コード: 3), or a leading 0 where the text lost
// it (telephone digits). Empty when the cell is not digits.
std::string RestoreDigits(std::string_view cell, std::size_t width);
std::string RestoreLeadingZero(std::string_view cell);

// UTF-8 text as CP932 (the literals of this library are written in UTF-8).
std::string Cp932(std::string_view utf8);

}  // namespace numora::allocation
