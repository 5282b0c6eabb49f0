/*
 * Turns one sheet of allocated number blocks, its cells CP932 text, into a sorted list of blocks
 * with their carriers, or into a short error. The fixed-line reader is tried first, then the
 * matrix reader; each looks for its header near the top, takes the date from the rows above it and
 * collects the blocks of the rows below through CBlockSet. Both fill the same CLayoutResult as
 * they go, so its m_File may be half filled and counts only when m_bOk is true. A reader that
 * returns false with m_strError still empty has found no header of its own.
 */
#include "allocation_layout.h"

#include <algorithm>
#include <map>

#include "cp932.h"
#include "encoding.h"

namespace numora::allocation {

const std::vector<CKindInfo>& MatrixKinds() {
  // Static and const, so the pointers that FindKind and KindOfBase hand out stay valid. A length
  // of 0 means that the first base of the sheet sets it.
  static const std::vector<CKindInfo> kinds = {
      {"060", "060", 6, "携帯電話", "", true},
      {"070", "070", 6, "携帯電話", "", true},
      {"080", "080", 6, "携帯電話", "", true},
      {"090", "090", 6, "携帯電話", "", true},
      {"020", "020", 6, "M2M等専用番号", "020", false},
      // The 14-digit 020 numbers: their bases are longer than those of the
      // 11-digit ones, which is how a sheet of them is told apart.
      {"020-14", "020", 0, "M2M等専用番号", "020", false},
      {"050", "050", 7, "IP電話", "050", false},
      {"0120", "0120", 7, "着信課金", "0120", false},
      {"0800", "0800", 7, "着信課金", "0800", false},
      {"0570", "0570", 7, "統一番号", "0570", false},
      {"0990", "0990", 7, "情報料代理徴収", "0990", false},
  };
  return kinds;
}

const CKindInfo* FindKind(std::string_view kind) {
  for (const CKindInfo& k : MatrixKinds()) {
    if (kind == k.m_pszKind) return &k;
  }
  return nullptr;
}

std::string Cp932(std::string_view utf8) {
  std::string out;
  Utf8ToCp932(utf8, out);
  return out;
}

std::string FoldWidth(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Stepping by whole characters keeps the second byte of a two-byte character from being read
    // as an ASCII one.
    const std::size_t n = cp932::CharLength(text, i);
    if (n == 2) {
      const unsigned lead = static_cast<unsigned char>(text[i]);
      const unsigned trail = static_cast<unsigned char>(text[i + 1]);
      char ascii = 0;
      // The three runs of lead byte 0x82 keep ASCII order, so an offset is enough: 0x82 0x53 gives
      // '0' + 4, which is '4'.
      if (lead == 0x82 && trail >= 0x4F && trail <= 0x58) ascii = static_cast<char>('0' + trail - 0x4F);
      if (lead == 0x82 && trail >= 0x60 && trail <= 0x79) ascii = static_cast<char>('A' + trail - 0x60);
      if (lead == 0x82 && trail >= 0x81 && trail <= 0x9A) ascii = static_cast<char>('a' + trail - 0x81);
      if (lead == 0x81) {
        switch (trail) {
          case 0x40: ascii = ' '; break;
          // The full-width hyphen and the minus sign below both become '-', so RestoreLeadingZero
          // can drop either. The long vowel mark, 0x81 0x5B, stays as it is because names contain
          // it.
          case 0x5D: ascii = '-'; break;
          case 0x7C: ascii = '-'; break;
          case 0x69: ascii = '('; break;
          case 0x6A: ascii = ')'; break;
          case 0x44: ascii = '.'; break;
          case 0x46: ascii = ':'; break;
          case 0x95: ascii = '&'; break;
          case 0x5E: ascii = '/'; break;
          default: break;
        }
      }
      if (ascii != 0) {
        out.push_back(ascii);
      } else {
        out.append(text.substr(i, 2));
      }
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  // Trimming comes last, when full-width spaces at the ends have already become ASCII ones.
  return std::string(cp932::TrimRight(cp932::TrimLeft(out)));
}

namespace {

bool AllDigits(std::string_view text) {
  // Empty text is refused here, which is what lets RestoreLeadingZero look at digits[0].
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number that starts at `at` in ASCII digits; advances `at`.
bool TakeNumber(std::string_view text, std::size_t& at, int& value) {
  const std::size_t start = at;
  value = 0;
  // Stops after five digits, so the value stays at or below 99999 and cannot overflow. A sixth
  // digit is left in place, where the marker expected next will not match it.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 5) {
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  return at > start;
}

// Spaces on both sides of the marker are skipped. On failure `at` may already have moved past the
// leading spaces, but not past other text, so the caller can go on to read a number from there.
bool TakeMarker(std::string_view text, std::size_t& at, const std::string& marker) {
  while (at < text.size() && text[at] == ' ') ++at;
  if (text.substr(at, marker.size()) != marker) return false;
  at += marker.size();
  while (at < text.size() && text[at] == ' ') ++at;
  return true;
}

std::string IsoDate(int year, int month, int day) {
  // A value out of range gives an empty string, which FindDate takes as no date here and searches
  // on.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 2999) return {};
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

}  // namespace

std::string FindDate(std::string_view raw) {
  const std::string text = FoldWidth(raw);
  static const std::string kYear = Cp932("年"), kMonth = Cp932("月"), kDay = Cp932("日"), kFirst = Cp932("元");
  // Each base is the year before the era's first, so that base + year is the western year: year 8
  // of 令和 is 2018 + 8 = 2026, and 元 counts as year 1, giving 2019.
  static const std::pair<std::string, int> kEras[] = {{Cp932("令和"), 2018}, {Cp932("平成"), 1988}};
  // Takes `at` by value, so a failed attempt leaves the caller's position alone.
  auto monthDay = [&](std::size_t at, int year) -> std::string {
    int month = 0;
    int day = 0;
    if (!TakeNumber(text, at, month) || !TakeMarker(text, at, kMonth) || !TakeNumber(text, at, day) ||
        !TakeMarker(text, at, kDay)) {
      return {};
    }
    return IsoDate(year, month, day);
  };
  for (std::size_t i = 0; i < text.size(); i += cp932::CharLength(text, i)) {
    for (const auto& [era, base] : kEras) {
      if (text.compare(i, era.size(), era) != 0) continue;
      std::size_t at = i + era.size();
      int year = 0;
      if (TakeMarker(text, at, kFirst)) {
        year = 1;
      } else if (!TakeNumber(text, at, year)) {
        continue;
      }
      if (!TakeMarker(text, at, kYear)) continue;
      const std::string date = monthDay(at, base + year);
      if (!date.empty()) return date;
    }
    // Only the first digit of a run may start a western year, and the run must be exactly four
    // long. In 12026年 the tail 2026 is therefore not taken for a year.
    if (text[i] >= '0' && text[i] <= '9' && (i == 0 || text[i - 1] < '0' || text[i - 1] > '9')) {
      std::size_t at = i;
      int year = 0;
      if (TakeNumber(text, at, year) && at - i == 4 && TakeMarker(text, at, kYear)) {
        const std::string date = monthDay(at, year);
        if (!date.empty()) return date;
      }
    }
  }
  return {};
}

std::string RestoreDigits(std::string_view cell, std::size_t width) {
  std::string digits = FoldWidth(cell);
  if (!AllDigits(digits)) return {};
  // Pads but does not cut: with width 3, "7" becomes "007", while a longer number stays as it is.
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string RestoreLeadingZero(std::string_view cell) {
  std::string digits = FoldWidth(cell);
  digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
  if (!AllDigits(digits)) return {};
  // Adds at most one zero, and only where none leads: "90-123" becomes "090123", and "090123" is
  // unchanged.
  if (digits[0] != '0') digits.insert(0, 1, '0');
  return digits;
}

namespace {

const std::string& Cell(const std::vector<std::string>& row, std::size_t column) {
  // A row may be shorter than its header. The missing cell is this static string, so the returned
  // reference does not dangle.
  static const std::string empty;
  return column < row.size() ? row[column] : empty;
}

std::string RowName(std::size_t row) { return "row " + std::to_string(row + 1); }

// The date from the title rows above the header.
std::string DateAbove(const CSheet& sheet, std::size_t header) {
  // The first date found wins, row by row and left to right. With the header in the first row
  // there is nothing to search, and BeginFile fails.
  for (std::size_t r = 0; r < header; ++r) {
    for (const std::string& cell : sheet.m_Rows[r]) {
      std::string date = FindDate(cell);
      if (!date.empty()) return date;
    }
  }
  return {};
}

// Begins the file whose header row is `header`: its layout, and the date
// that the title rows above the header give in every layout. False, with the
// error, when they give none.
bool BeginFile(const CSheet& sheet, std::size_t header, AllocationLayout layout, CLayoutResult& result) {
  result.m_File.m_nLayout = layout;
  result.m_File.m_strDate = DateAbove(sheet, header);
  if (!result.m_File.m_strDate.empty()) return true;
  result.m_strError = "the title rows above the header give no date";
  return false;
}

// Keeps one entry per block; the same block for two carriers is an error
// naming both.
class CBlockSet {
 public:
  // Empty, or the error.
  std::string Add(CAllocationFile& file, CAllocatedBlock block) {
    // The map keeps positions in m_Blocks, not pointers, because the vector moves its elements as
    // it grows. The blocks must not be reordered until the last Add, so both readers sort
    // afterwards.
    const auto [it, fresh] = m_index.emplace(block.m_strBlock, file.m_Blocks.size());
    if (fresh) {
      file.m_Blocks.push_back(std::move(block));
      return {};
    }
    CAllocatedBlock& earlier = file.m_Blocks[it->second];
    // A repeat that is not in use changes nothing. One that is in use replaces the earlier entry,
    // unless that one is in use under another carrier; names are compared folded, so a difference
    // of width alone is no conflict.
    if (!block.m_bInUse) return {};
    if (earlier.m_bInUse && FoldWidth(earlier.m_strCarrier) != FoldWidth(block.m_strCarrier)) {
      return "the block " + block.m_strBlock + " is given to two carriers: " + earlier.m_strCarrier + " and " +
             block.m_strCarrier;
    }
    earlier = std::move(block);
    return {};
  }

 private:
  std::map<std::string, std::size_t> m_index;
};

// A header further down than this is not found by either reader.
constexpr std::size_t kHeaderSearchRows = 20;

bool ReadFixedLines(const CSheet& sheet, CLayoutResult& result) {
  static const std::string kArea = Cp932("番号区画コード"), kNumber = Cp932("番号"), kAreaCode = Cp932("市外局番"),
                           kLocal = Cp932("市内局番"), kCarrier = Cp932("事業者"),
                           kDesignated = Cp932("指定事業者"), kState = Cp932("使用状況"), kInUse = Cp932("使用中");
  const std::size_t none = std::string::npos;
  for (std::size_t r = 0; r < std::min(sheet.m_Rows.size(), kHeaderSearchRows); ++r) {
    std::size_t area = none, number = none, areaCode = none, local = none, carrier = none, state = none;
    const std::vector<std::string>& row = sheet.m_Rows[r];
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::string name = FoldWidth(row[c]);
      if (name == kArea) area = c;
      if (name == kNumber) number = c;
      if (name == kAreaCode) areaCode = c;
      if (name == kLocal) local = c;
      if (name == kCarrier || name == kDesignated) carrier = c;
      if (name == kState) state = c;
    }
    // All six columns must be named in the same row; otherwise the next row is tried. Once a row
    // matches, its outcome is final and no later header is looked for.
    if (area == none || number == none || areaCode == none || local == none || carrier == none || state == none) {
      continue;
    }
    if (!BeginFile(sheet, r, AllocationLayout::kFixedLines, result)) return false;
    CAllocationFile& file = result.m_File;
    CBlockSet blocks;
    std::vector<std::string> areaCodes;
    for (std::size_t d = r + 1; d < sheet.m_Rows.size(); ++d) {
      const std::vector<std::string>& data = sheet.m_Rows[d];
      const std::string numberText = FoldWidth(Cell(data, number));
      // Rows without a number, such as blank ones, are skipped before any check.
      if (numberText.empty()) continue;
      const std::string block = RestoreLeadingZero(numberText);
      if (block.empty()) {
        result.m_strError = RowName(d) + ": the block '" + numberText + "' is not a number";
        return false;
      }
      if (block.size() != 6 || block[1] == '0') {
        result.m_strError = RowName(d) + ": the block " + block + " has " + std::to_string(block.size()) +
                            " digits; a fixed-line block has 6 (0, the area code and the local code)";
        return false;
      }
      // Six digits alone do not make a fixed-line block: "090123" has them too, but begins with
      // the prefix of a matrix kind.
      for (const CKindInfo& kind : MatrixKinds()) {
        if (block.compare(0, std::char_traits<char>::length(kind.m_pszPrefix), kind.m_pszPrefix) == 0) {
          result.m_strError = RowName(d) + ": the block " + block + " is of the kind " + kind.m_pszKind +
                              ", not of the fixed lines";
          return false;
        }
      }
      // The first digit after the 0 names the group, so "011200" is of "fixed-01". The first block
      // sets it for the sheet and the others must agree.
      const std::string kind = std::string("fixed-0") + block[1];
      if (file.m_strKind.empty()) file.m_strKind = kind;
      if (kind != file.m_strKind) {
        result.m_strError = RowName(d) + ": the block " + block + " does not belong to the area codes of " +
                            file.m_strKind + " that the rows above it are";
        return false;
      }
      // The area code cell loses its zero just as the block does: "11" becomes "011", which
      // "011200" begins with. A cell that is empty or not digits is not compared and adds no area
      // code.
      const std::string code = RestoreLeadingZero(Cell(data, areaCode));
      if (!code.empty()) {
        if (block.compare(0, code.size(), code) != 0) {
          result.m_strError = RowName(d) + ": the block " + block + " does not begin with its area code " + code;
          return false;
        }
        areaCodes.push_back(code);
      }
      CAllocatedBlock entry;
      entry.m_strBlock = block;
      entry.m_strCarrier = FoldWidth(Cell(data, carrier));
      // Any state other than 使用中, an empty cell included, counts as not in use.
      entry.m_bInUse = FoldWidth(Cell(data, state)) == kInUse;
      std::string error = blocks.Add(file, std::move(entry));
      if (!error.empty()) {
        result.m_strError = RowName(d) + ": " + error;
        return false;
      }
    }
    if (file.m_Blocks.empty()) {
      result.m_strError = "the sheet has the fixed-line header but no block below it";
      return false;
    }
    // std::unique drops only neighbouring repeats, so the sort has to come first.
    std::sort(areaCodes.begin(), areaCodes.end());
    areaCodes.erase(std::unique(areaCodes.begin(), areaCodes.end()), areaCodes.end());
    file.m_AreaCodes = std::move(areaCodes);
    std::sort(file.m_Blocks.begin(), file.m_Blocks.end(),
              [](const CAllocatedBlock& a, const CAllocatedBlock& b) { return a.m_strBlock < b.m_strBlock; });
    return true;
  }
  return false;
}

// The kind whose blocks a base of this many digits makes.
const CKindInfo* KindOfBase(const std::string& base) {
  const CKindInfo* found = nullptr;
  for (const CKindInfo& kind : MatrixKinds()) {
    const std::string_view prefix = kind.m_pszPrefix;
    if (base.compare(0, prefix.size(), prefix) != 0) continue;
    const std::size_t length = kind.m_nBlockLength;
    if (length == base.size() + 1 || (length == 0 && base.size() + 1 > 6 && base.size() + 1 <= 12)) return &kind;
    // With no kind of the right length, the first with a matching prefix is returned, so that
    // ReadMatrix can name the length it expected. Null means that no prefix matches.
    if (found == nullptr) found = &kind;
  }
  return found;
}

bool ReadMatrix(const CSheet& sheet, CLayoutResult& result) {
  for (std::size_t r = 0; r < std::min(sheet.m_Rows.size(), kHeaderSearchRows); ++r) {
    const std::vector<std::string>& row = sheet.m_Rows[r];
    // One base column and ten digit columns are needed; the check below reads up to row[10].
    if (row.size() < 11) continue;
    bool digits = true;
    for (std::size_t d = 0; d < 10 && digits; ++d) digits = FoldWidth(row[d + 1]) == std::string(1, char('0' + d));
    if (!digits) continue;
    if (!BeginFile(sheet, r, AllocationLayout::kMatrix, result)) return false;
    CAllocationFile& file = result.m_File;
    CBlockSet blocks;
    std::size_t baseLength = 0;
    for (std::size_t d = r + 1; d < sheet.m_Rows.size(); ++d) {
      const std::vector<std::string>& data = sheet.m_Rows[d];
      const std::string baseText = FoldWidth(Cell(data, 0));
      bool anyName = false;
      for (std::size_t c = 1; c <= 10; ++c) anyName = anyName || !FoldWidth(Cell(data, c)).empty();
      if (baseText.empty() && !anyName) continue;
      const std::string base = RestoreLeadingZero(baseText);
      if (base.empty()) {
        if (!anyName) continue;  // a note below the table
        result.m_strError = RowName(d) + ": the base '" + baseText + "' is not a number";
        return false;
      }
      // The first base row settles the kind for the whole sheet, and later rows are checked
      // against it.
      if (file.m_pKind == nullptr) {
        file.m_pKind = KindOfBase(base);
        if (file.m_pKind == nullptr) {
          result.m_strError = RowName(d) + ": the base " + base + " is of no kind of number these files publish";
          return false;
        }
        file.m_strKind = file.m_pKind->m_pszKind;
        baseLength = base.size();
      }
      const CKindInfo& kind = *file.m_pKind;
      const std::string_view prefix = kind.m_pszPrefix;
      if (base.compare(0, prefix.size(), prefix) != 0) {
        result.m_strError = RowName(d) + ": the base " + base + " does not belong to the kind " + kind.m_pszKind +
                            " of the rows above it";
        return false;
      }
      // For a kind of length 0 the first base decides: if it has 8 digits, each later base must
      // have 8 too, making blocks of 9.
      const std::size_t want = kind.m_nBlockLength != 0 ? kind.m_nBlockLength : baseLength + 1;
      if (base.size() + 1 != want) {
        result.m_strError = RowName(d) + ": the base " + base + " makes blocks of " +
                            std::to_string(base.size() + 1) + " digits; blocks of " + kind.m_pszKind + " have " +
                            std::to_string(want);
        return false;
      }
      for (std::size_t c = 1; c <= 10; ++c) {
        std::string name = FoldWidth(Cell(data, c));
        if (name.empty()) continue;
        CAllocatedBlock entry;
        // Column 1 stands for digit 0, so the base "09010" with a name in column 4 gives the block
        // "090103".
        entry.m_strBlock = base + char('0' + (c - 1));
        entry.m_strCarrier = std::move(name);
        std::string error = blocks.Add(file, std::move(entry));
        if (!error.empty()) {
          result.m_strError = RowName(d) + ": " + error;
          return false;
        }
      }
    }
    // Tests for a base row, not for blocks: a sheet whose bases have no carrier at all is accepted
    // with an empty list.
    if (file.m_pKind == nullptr) {
      result.m_strError = "the sheet has the header of digits 0 to 9 but no base below it";
      return false;
    }
    // The blocks of one sheet all have the same length, so text order is also numeric order.
    std::sort(file.m_Blocks.begin(), file.m_Blocks.end(),
              [](const CAllocatedBlock& a, const CAllocatedBlock& b) { return a.m_strBlock < b.m_strBlock; });
    return true;
  }
  return false;
}

}  // namespace

CLayoutResult ReadAllocationSheet(const CSheet& sheet) {
  CLayoutResult result;
  if (ReadFixedLines(sheet, result) || ReadMatrix(sheet, result)) {
    result.m_bOk = true;
    return result;
  }
  // An error already set by a reader is more exact than this general one and is kept.
  if (result.m_strError.empty()) {
    result.m_strError = Cp932(
        "is not a number-allocation file: no header row of the fixed lines (番号区画コード, 番号, 市外局番, ...) "
        "nor of the matrix files (a base column and the digits 0 to 9)");
  }
  return result;
}

}  // namespace numora::allocation
