// Fuzz target for the allocation files' readers and the layout detection.
// The first byte picks the reader (.xlsx from memory, .xls and the reader
// that finds the format through a file, CSV); the rest is the file. Whatever
// the bytes, a reader gives a sheet within its bounds or an error that says
// something, and a sheet that the layouts take gives blocks of digits of
// their kind's length, each once, and a date.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "allocation_layout.h"
#include "fuzz_support.h"
#include "spreadsheet.h"

using namespace numora;
using namespace numora::allocation;

namespace {

void CheckSheet(const CSheetResult& result, const CSheetLimits& limits) {
  if (!result.m_bOk) {
    FUZZ_CHECK(!result.m_strError.empty(), "a refused file is refused with a reason");
    return;
  }
  FUZZ_CHECK(result.m_Sheet.m_Rows.size() <= limits.m_nRows, "the rows stay within their bound");
  std::size_t cells = 0;
  for (const auto& row : result.m_Sheet.m_Rows) {
    FUZZ_CHECK(row.size() <= limits.m_nColumns, "the columns stay within their bound");
    for (const std::string& cell : row) {
      FUZZ_CHECK(cell.size() <= 2 * limits.m_nCellBytes, "a cell stays within its bound");
      cells += cell.empty() ? 0 : 1;
    }
  }
  FUZZ_CHECK(cells <= limits.m_nCells, "the cells stay within their bound");

  const CLayoutResult layout = ReadAllocationSheet(result.m_Sheet);
  if (!layout.m_bOk) {
    FUZZ_CHECK(!layout.m_strError.empty(), "a sheet of no layout is refused with a reason");
    return;
  }
  const CAllocationFile& file = layout.m_File;
  FUZZ_CHECK(file.m_strDate.size() == 10, "a file that is taken has its date");
  std::set<std::string> seen;
  for (const CAllocatedBlock& block : file.m_Blocks) {
    FUZZ_CHECK(!block.m_strBlock.empty() && block.m_strBlock[0] == '0', "a block begins with 0");
    for (const char c : block.m_strBlock) FUZZ_CHECK(c >= '0' && c <= '9', "a block is digits");
    FUZZ_CHECK(seen.insert(block.m_strBlock).second, "a block stands once");
    if (file.m_pKind == nullptr) {
      FUZZ_CHECK(block.m_strBlock.size() == 6, "a fixed-line block has six digits");
    } else {
      const std::string_view prefix = file.m_pKind->m_pszPrefix;
      FUZZ_CHECK(block.m_strBlock.compare(0, prefix.size(), prefix) == 0, "a block is of its file's kind");
      if (file.m_pKind->m_nBlockLength != 0) {
        FUZZ_CHECK(block.m_strBlock.size() == file.m_pKind->m_nBlockLength, "a block has its kind's length");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Small bounds, so that the fuzzer reaches them with small inputs.
  CSheetLimits limits;
  limits.m_nMemberBytes = 1 << 20;
  limits.m_nFileBytes = 1 << 20;
  limits.m_nRows = 2000;
  limits.m_nColumns = 32;
  limits.m_nCells = 20000;
  limits.m_nCellBytes = 512;
  const std::size_t heapBefore = fuzz::AllocatedBytes();
  switch (data[0] % 4) {
    case 0: CheckSheet(ReadXlsx(bytes, "", limits), limits); break;
    case 1: CheckSheet(ReadCsv(bytes, limits), limits); break;
    case 2: {
      const std::string& path = fuzz::ScratchDir::Get().Write("book.xls", bytes);
      CheckSheet(ReadXlsFile(path, "", limits), limits);
      break;
    }
    default: {
      const std::string& path = fuzz::ScratchDir::Get().Write("book", bytes);
      CheckSheet(ReadSheetFile(path, "", limits), limits);
      break;
    }
  }
  FUZZ_CHECK(fuzz::AllocatedBytes() <= heapBefore + (1u << 20), "the readers leave nothing behind");
  return 0;
}
