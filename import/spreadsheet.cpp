/*
 * Turns an .xls, .xlsx or CSV file into one sheet of CP932 text cells, or into a single error
 * message. ReadSheetFile loads the bytes and picks a reader by how they begin. The readers fill a
 * CSheetBuilder, which holds the sheet, the running cell count and the first error; a false from
 * it stops the reading, and Result then gives the message instead of the cells. For .xlsx the
 * order of parts matters: workbook and relationships locate the sheet, and the shared strings must
 * be complete before the worksheet's cells index them.
 */
#include "spreadsheet.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include <expat.h>
#include <freexl.h>
#include <zip.h>

#include "encoding.h"
#include "locked_file.h"

namespace numora::allocation {

namespace {

// The sheet being filled, with the bounds every reader keeps.
class CSheetBuilder {
 public:
  // Keeps a reference to the limits, not a copy, so they have to outlive the builder. The readers
  // here build it as a local and take the limits as a parameter, which satisfies that.
  explicit CSheetBuilder(const CSheetLimits& limits) : m_limits(limits) {}

  // A cell's text in UTF-8. False, with the error set, past a bound.
  bool SetCell(std::size_t row, std::size_t column, std::string_view utf8) {
    // An empty value is neither counted nor stored, so it takes no room and cannot break a bound,
    // wherever it stands.
    if (utf8.empty()) return true;
    // The position is checked before the resizes below, because a file can name a far row while
    // holding one cell, and the resize would make room for the rows in between.
    if (row >= m_limits.m_nRows) return Fail("the sheet has more than " + std::to_string(m_limits.m_nRows) + " rows");
    if (column >= m_limits.m_nColumns) {
      return Fail("a row holds values beyond column " + std::to_string(m_limits.m_nColumns));
    }
    // Measured on the UTF-8 bytes, before the conversion does any work on them.
    if (utf8.size() > m_limits.m_nCellBytes) return CellTooLarge();
    if (!CountCell()) return false;
    std::string cp932;
    if (!Utf8ToCp932(utf8, cp932)) return Fail("a cell holds text that is not Japanese Shift-JIS text");
    // Skipped rows and columns become empty ones, so an index in m_Rows stays the position in the
    // sheet. A first value at row 2, column 1 (from zero) gives three rows, the last holding an
    // empty string and the value.
    if (m_sheet.m_Rows.size() <= row) m_sheet.m_Rows.resize(row + 1);
    std::vector<std::string>& cells = m_sheet.m_Rows[row];
    if (cells.size() <= column) cells.resize(column + 1);
    cells[column] = std::move(cp932);
    return true;
  }
  // One more cell with a value (shared strings count too).
  bool CountCell() {
    if (++m_nCells > m_limits.m_nCells) {
      return Fail("the sheet holds more than " + std::to_string(m_limits.m_nCells) + " cells");
    }
    return true;
  }
  bool CellTooLarge() {
    return Fail("a cell holds more than " + std::to_string(m_limits.m_nCellBytes) + " bytes");
  }
  bool Fail(std::string error) {
    // The first error wins: a later, more general failure on the way out does not replace the
    // message that says what really stopped the reading.
    if (m_strError.empty()) m_strError = std::move(error);
    return false;
  }
  // Moves the sheet out on success, so it is called once, as the last step of a reader. After a
  // failure the partly filled sheet stays behind and the result carries only the message.
  CSheetResult Result() {
    CSheetResult result;
    result.m_bOk = m_strError.empty();
    result.m_strError = m_strError;
    if (result.m_bOk) result.m_Sheet = std::move(m_sheet);
    return result;
  }
  // Direct access for the sheet's name and for ReadCsv, which adds whole rows of text already in
  // CP932. Rows added this way bypass SetCell, so the caller has to apply the bounds itself.
  CSheet& Sheet() { return m_sheet; }
  const CSheetLimits& Limits() const { return m_limits; }
  bool Failed() const { return !m_strError.empty(); }

 private:
  const CSheetLimits& m_limits;
  CSheet m_sheet;
  std::size_t m_nCells = 0;
  std::string m_strError;
};

CSheetResult Failure(std::string error) {
  CSheetResult result;
  result.m_strError = std::move(error);
  return result;
}

// A number cell as its digits: integral values without a fraction or an
// exponent (11200, not 11200.0 or 1.12E4).
std::string NumberText(double value) {
  // Below 1e15 a double holds whole numbers exactly and the cast to long long cannot overflow.
  // Finiteness is tested first, so that no infinity reaches the cast.
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char buffer[32];
  // Fifteen significant digits hide the binary rounding of a decimal fraction: 0.1 + 0.2 is stored
  // as 0.30000000000000004 and comes out as 0.3.
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

// ---- .xlsx ------------------------------------------------------------------

// Expat with names as "namespace|local"; the local name is what matters, as
// writers differ in their prefixes.
std::string_view LocalName(const XML_Char* name) {
  std::string_view n(name);
  const std::size_t bar = n.rfind('|');
  return bar == std::string_view::npos ? n : n.substr(bar + 1);
}

// Expat passes attributes as name, value, name, value and a final null, hence the step of two. An
// attribute without a prefix has no namespace and so no bar in its name; `namespaced` chooses
// between the two kinds, which lets a sheet's r:id be asked for without matching a plain id.
const XML_Char* Attribute(const XML_Char** attributes, std::string_view local, bool namespaced = false) {
  for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
    const std::string_view name(a[0]);
    if ((name.find('|') != std::string_view::npos) != namespaced) continue;
    if (LocalName(a[0]) == local) return a[1];
  }
  return nullptr;
}

// One XML member of the archive, fed to a handler object that has Start,
// End and Text. The member's bytes are read in pieces and counted, whatever
// size the archive states for it.
class CXmlReader {
 public:
  // Returns true only when the whole part was read and parsed. On false the builder holds the
  // reason, so callers just return its Result.
  template <typename Handler>
  static bool Parse(zip_t* archive, const char* name, Handler& handler, CSheetBuilder& builder) {
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (file == nullptr) return builder.Fail(std::string("the workbook has no part ") + name);
    // Both guards are locals, so on every return the parser is freed first, then the member is
    // closed, and the archive, owned by the caller, outlasts them.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, zip_fclose);
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    if (parser == nullptr) throw std::bad_alloc();
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> freer(parser, XML_ParserFree);
    struct Context {
      Handler* handler;
      XML_Parser parser;
      bool doctype = false;
    } context{&handler, parser};
    XML_SetUserData(parser, &context);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* element, const XML_Char** attributes) {
          auto* c = static_cast<Context*>(data);
          // A handler's false cannot be returned through expat, so it stops the parser instead.
          // XML_Parse then reports an error, and the loop below finds the handler's own message in
          // the builder.
          if (!c->handler->Start(LocalName(element), attributes)) XML_StopParser(c->parser, XML_FALSE);
        },
        [](void* data, const XML_Char* element) {
          auto* c = static_cast<Context*>(data);
          if (!c->handler->End(LocalName(element))) XML_StopParser(c->parser, XML_FALSE);
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
      auto* c = static_cast<Context*>(data);
      if (!c->handler->Text(std::string_view(text, static_cast<std::size_t>(length)))) {
        XML_StopParser(c->parser, XML_FALSE);
      }
    });
    // A workbook part has no document type; one that declares entities is
    // not ours to expand.
    XML_SetStartDoctypeDeclHandler(parser, [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
      auto* c = static_cast<Context*>(data);
      c->doctype = true;
      XML_StopParser(c->parser, XML_FALSE);
    });
    char buffer[1 << 16];
    std::size_t total = 0;
    for (;;) {
      const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
      if (got < 0) return builder.Fail(std::string("the workbook's part ") + name + " is damaged");
      total += static_cast<std::size_t>(got);
      // Checked on the expanded bytes and before they are parsed, so a small member that inflates
      // to a huge one is dropped within one 64 KB piece of the bound.
      if (total > builder.Limits().m_nMemberBytes) {
        return builder.Fail(std::string("the workbook's part ") + name + " expands to more than " +
                            std::to_string(builder.Limits().m_nMemberBytes >> 20) + " MB");
      }
      // A read of zero bytes is the end of the member. It is still passed to XML_Parse, as the
      // final piece, because only then does expat report a document that breaks off with elements
      // open.
      const bool last = got == 0;
      if (XML_Parse(parser, buffer, static_cast<int>(got), last) != XML_STATUS_OK) {
        // The order of these tests decides the message. A handler's stop and a DTD both surface as
        // a parse error, so the specific causes are looked at before the XML error is blamed.
        if (builder.Failed()) return false;
        if (context.doctype) return builder.Fail(std::string("the workbook's part ") + name + " declares a DTD");
        return builder.Fail(std::string("the workbook's part ") + name + " is not well-formed XML (" +
                            XML_ErrorString(XML_GetErrorCode(parser)) + ")");
      }
      if (last) return true;
    }
  }
};

// xl/workbook.xml: the sheets' names and relationship ids, in order.
struct CWorkbookHandler {
  std::vector<std::pair<std::string, std::string>> sheets;  // name (UTF-8), id
  bool Start(std::string_view element, const XML_Char** attributes) {
    if (element != "sheet") return true;
    const XML_Char* name = Attribute(attributes, "name");
    const XML_Char* id = Attribute(attributes, "id", true);
    // A sheet lacking an attribute is kept with an empty string, so the list still matches the
    // workbook's order and the first entry is the first sheet. An empty id normally finds no
    // relationship later, and ReadXlsx says so.
    sheets.emplace_back(name != nullptr ? name : "", id != nullptr ? id : "");
    return true;
  }
  bool End(std::string_view) { return true; }
  bool Text(std::string_view) { return true; }
};

// xl/_rels/workbook.xml.rels: relationship id to part.
struct CRelsHandler {
  std::map<std::string, std::string> targets;
  bool Start(std::string_view element, const XML_Char** attributes) {
    if (element != "Relationship") return true;
    const XML_Char* id = Attribute(attributes, "Id");
    const XML_Char* target = Attribute(attributes, "Target");
    if (id != nullptr && target != nullptr) targets[id] = target;
    return true;
  }
  bool End(std::string_view) { return true; }
  bool Text(std::string_view) { return true; }
};

// xl/sharedStrings.xml: each <si>'s text, its runs joined; the phonetic
// reading (<rPh>) that Japanese Excel keeps beside a text is not the text.
struct CSharedStringsHandler {
  CSheetBuilder& builder;
  std::vector<std::string> strings;
  std::string current;
  bool inText = false;
  int phonetic = 0;
  bool Start(std::string_view element, const XML_Char**) {
    if (element == "si") {
      current.clear();
      // Counted when the string opens, before its text is collected. The count goes on in the
      // worksheet, so a shared string and a cell that shows it use up two of the allowed cells.
      if (!builder.CountCell()) return false;
    } else if (element == "rPh") {
      ++phonetic;
    } else if (element == "t") {
      // A counter rather than a flag tracks <rPh>: a <t> inside a phonetic run is skipped, and the
      // next <t> outside it is taken again.
      inText = phonetic == 0;
    }
    return true;
  }
  bool End(std::string_view element) {
    // An <si> without text still adds an entry, since cells refer to strings by position and a gap
    // would shift the ones after it.
    if (element == "si") strings.push_back(std::move(current));
    if (element == "rPh") --phonetic;
    if (element == "t") inText = false;
    return true;
  }
  bool Text(std::string_view text) {
    if (!inText) return true;
    // Expat may deliver one text in several pieces, so the bound applies to the sum, before the
    // piece is appended.
    if (current.size() + text.size() > builder.Limits().m_nCellBytes) return builder.CellTooLarge();
    current.append(text);
    return true;
  }
};

// A cell reference's column ("B3": 1); npos when it has no letters.
std::size_t ColumnOfReference(std::string_view reference) {
  std::size_t column = 0;
  std::size_t letters = 0;
  for (const char c : reference) {
    if (c < 'A' || c > 'Z') break;
    // Three letters give at most 18278 columns, so the sum cannot overflow; a longer run gives
    // npos, like a reference without letters. "AA1" runs 1, then 1 * 26 + 1 = 27, and returns 26.
    if (++letters > 3) return std::string_view::npos;
    column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
  }
  return letters == 0 ? std::string_view::npos : column - 1;
}

// The worksheet: rows and cells.
struct CWorksheetHandler {
  CSheetBuilder& builder;
  const std::vector<std::string>& shared;
  std::size_t row = 0;
  std::size_t nextRow = 0;
  std::size_t column = 0;
  std::size_t nextColumn = 0;
  std::string type;
  std::string value;
  bool inValue = false;
  bool inCell = false;
  int phonetic = 0;

  bool Start(std::string_view element, const XML_Char** attributes) {
    if (element == "row") {
      const XML_Char* r = Attribute(attributes, "r");
      // A row without a number follows the one before it. With r="5" the row is index 4 and
      // nextRow becomes 5, so an unnumbered row after it lands on index 5.
      row = nextRow;
      if (r != nullptr) {
        const unsigned long long n = std::strtoull(r, nullptr, 10);
        // Zero is refused along with numbers past the bound, as n - 1 would wrap around to a huge
        // row.
        if (n == 0 || n > builder.Limits().m_nRows) {
          return builder.Fail("the sheet has more than " + std::to_string(builder.Limits().m_nRows) + " rows");
        }
        row = static_cast<std::size_t>(n - 1);
      }
      nextRow = row + 1;
      nextColumn = 0;
    } else if (element == "c") {
      const XML_Char* r = Attribute(attributes, "r");
      column = r != nullptr ? ColumnOfReference(r) : nextColumn;
      // A reference that gives no column falls back to the place after the previous cell, the same
      // as a cell without a reference.
      if (column == std::string_view::npos) column = nextColumn;
      nextColumn = column + 1;
      const XML_Char* t = Attribute(attributes, "t");
      type = t != nullptr ? t : "";
      value.clear();
      inCell = true;
    } else if (element == "rPh") {
      // Inline strings can carry phonetic runs too, so they are skipped here just as in the shared
      // strings.
      ++phonetic;
    } else if (inCell && (element == "v" || element == "t")) {
      inValue = phonetic == 0;
    }
    return true;
  }
  bool End(std::string_view element) {
    if (element == "v" || element == "t") inValue = false;
    if (element == "rPh") --phonetic;
    // The cell is stored when <c> closes, because its type comes from the opening tag and its
    // value may arrive in pieces from <v> or from several <t>.
    if (element != "c") return true;
    inCell = false;
    if (type == "s") {
      const unsigned long long index = std::strtoull(value.c_str(), nullptr, 10);
      // The empty test is needed because strtoull reads an empty text as 0, which would quietly
      // show the first shared string.
      if (value.empty() || index >= shared.size()) return builder.Fail("a cell names a shared string that is not there");
      return builder.SetCell(row, column, shared[static_cast<std::size_t>(index)]);
    }
    if (type.empty() || type == "n") {
      char* end = nullptr;
      const double number = std::strtod(value.c_str(), &end);
      // Taken as a number only if strtod used up the whole value: "1.12E4" becomes 11200. Anything
      // else, and cells of other types, are stored below as the text they hold, and an empty value
      // stores nothing.
      if (!value.empty() && end != nullptr && *end == '\0') return builder.SetCell(row, column, NumberText(number));
    }
    return builder.SetCell(row, column, value);
  }
  bool Text(std::string_view text) {
    if (!inValue) return true;
    if (value.size() + text.size() > builder.Limits().m_nCellBytes) return builder.CellTooLarge();
    value.append(text);
    return true;
  }
};

// A relationship's target as the part's name inside the archive.
std::string PartOfTarget(const std::string& target) {
  // A leading slash means a path from the archive's root; otherwise the target is relative to xl/.
  // Both "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml".
  if (!target.empty() && target[0] == '/') return target.substr(1);
  return "xl/" + target;
}

}  // namespace

SheetFormat FormatOfBytes(std::string_view head) {
  static constexpr char kCompound[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  // The lengths are tested first, so a short or empty file falls through to CSV. Comparing eight
  // bytes leaves out the literal's closing null.
  if (head.size() >= 8 && std::memcmp(head.data(), kCompound, 8) == 0) return SheetFormat::kXls;
  if (head.size() >= 4 && head.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return SheetFormat::kXlsx;
  return SheetFormat::kCsv;
}

CSheetResult ReadXlsx(std::string_view bytes, std::string_view preferred, const CSheetLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. The archive reads straight from `bytes`, which must
  // stay unchanged until the archive is closed at the end of this function.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    throw std::bad_alloc();
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    // The source passes to the archive only when the opening succeeds, so here it is still ours to
    // free. The error text is copied before zip_error_fini releases it.
    zip_source_free(source);
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Failure("is not a readable .xlsx workbook (" + why + ")");
  }
  zip_error_fini(&error);
  std::unique_ptr<zip_t, void (*)(zip_t*)> closer(archive, zip_discard);

  CSheetBuilder builder(limits);
  CWorkbookHandler workbook;
  CRelsHandler rels;
  if (!CXmlReader::Parse(archive, "xl/workbook.xml", workbook, builder) ||
      !CXmlReader::Parse(archive, "xl/_rels/workbook.xml.rels", rels, builder)) {
    return builder.Result();
  }
  if (workbook.sheets.empty()) return Failure("the workbook has no sheet");
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
    if (workbook.sheets[i].first == preferred) {
      chosen = i;
      break;
    }
  }
  const auto target = rels.targets.find(workbook.sheets[chosen].second);
  if (target == rels.targets.end()) return Failure("the workbook does not say where its sheet is");
  const std::string part = PartOfTarget(target->second);

  CSharedStringsHandler shared{builder, {}, {}};
  // The shared strings part is optional: a workbook of numbers alone may lack it. The list is then
  // empty, and a cell that refers to a shared string fails in the worksheet handler.
  if (zip_name_locate(archive, "xl/sharedStrings.xml", 0) >= 0 &&
      !CXmlReader::Parse(archive, "xl/sharedStrings.xml", shared, builder)) {
    return builder.Result();
  }
  CWorksheetHandler sheet{builder, shared.strings, 0, 0, 0, 0, {}, {}};
  if (!CXmlReader::Parse(archive, part.c_str(), sheet, builder)) return builder.Result();
  std::string name;
  Utf8ToCp932(workbook.sheets[chosen].first, name);
  builder.Sheet().m_strName = name;
  return builder.Result();
}

CSheetResult ReadXlsFile(const std::string& path, std::string_view preferred, const CSheetLimits& limits) {
  // FreeXL makes room for every cell the sheet's dimensions claim when it
  // opens a file, so the dimensions are asked first, of a handle that reads
  // no cells, and a claim past the bounds never reaches the allocator.
  struct Handle {
    const void* h = nullptr;
    ~Handle() {
      // Closes the handle on each way out, including when openSheet fails after the file was
      // opened.
      if (h != nullptr) freexl_close(h);
    }
  };
  // Opens the file with `open` (FreeXL's full opening, or the one that reads
  // no cells), selects the preferred sheet, else the first, and reads its size.
  auto openSheet = [&](int (*open)(const char*, const void**), Handle& handle, std::string& name, unsigned& rows,
                       unsigned short& columns) -> int {
    int rc = open(path.c_str(), &handle.h);
    if (rc != FREEXL_OK) return rc;
    unsigned count = 0;
    rc = freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &count);
    if (rc != FREEXL_OK) return rc;
    if (count == 0) return FREEXL_BIFF_WORKBOOK_NOT_FOUND;
    unsigned index = 0;
    for (unsigned i = 0; i < count; ++i) {
      const char* n = nullptr;
      if (freexl_get_worksheet_name(handle.h, static_cast<unsigned short>(i), &n) == FREEXL_OK && n != nullptr &&
          preferred == n) {
        index = i;
        break;
      }
    }
    const char* n = nullptr;
    if (freexl_get_worksheet_name(handle.h, static_cast<unsigned short>(index), &n) == FREEXL_OK && n != nullptr) {
      name = n;
    }
    rc = freexl_select_active_worksheet(handle.h, static_cast<unsigned short>(index));
    if (rc != FREEXL_OK) return rc;
    return freexl_worksheet_dimensions(handle.h, &rows, &columns);
  };
  auto failure = [](int rc) {
    return Failure(rc == FREEXL_INSUFFICIENT_MEMORY ? std::string("needs more memory than there is")
                                                    : "is not a readable .xls workbook (FreeXL error " +
                                                          std::to_string(rc) + ")");
  };
  // The lock is held while FreeXL reads, so that no Numora process replaces
  // the file meanwhile.
  CLockedFile lock;
  if (!lock.Open(path, CLockedFile::Mode::kRead)) return Failure(DescribeFault(lock.GetFault()));
  if (lock.StatedSize() > static_cast<int64_t>(limits.m_nFileBytes)) {
    return Failure("is larger than " + std::to_string(limits.m_nFileBytes >> 20) + " MB");
  }
  unsigned rows = 0;
  unsigned short columns = 0;
  std::string name;
  {
    // The inner block closes this handle before the full opening below.
    Handle info;
    if (const int rc = openSheet(freexl_open_info, info, name, rows, columns); rc != FREEXL_OK) return failure(rc);
  }
  if (rows > limits.m_nRows) return Failure("the sheet has more than " + std::to_string(limits.m_nRows) + " rows");
  // Here the whole rectangle counts, empty cells included, because FreeXL makes room for all of
  // it: with the default limits 40000 rows by 50 columns just pass, and 40001 do not. The cast
  // makes the product a size_t, as rows times columns can exceed 32 bits.
  if (static_cast<std::size_t>(rows) * columns > limits.m_nCells) {
    return Failure("the sheet holds more than " + std::to_string(limits.m_nCells) + " cells");
  }

  Handle handle;
  if (const int rc = openSheet(freexl_open, handle, name, rows, columns); rc != FREEXL_OK) return failure(rc);
  // The second opening reads the dimensions anew, and these are the ones the loop uses, so they
  // are held to the same bounds.
  if (rows > limits.m_nRows || static_cast<std::size_t>(rows) * columns > limits.m_nCells) {
    return Failure("the sheet holds more cells than its first reading said");
  }
  CSheetBuilder builder(limits);
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue cell;
      const int rc = freexl_get_cell_value(handle.h, r, c, &cell);
      if (rc != FREEXL_OK) return failure(rc);
      bool ok = true;
      switch (cell.type) {
        case FREEXL_CELL_INT: ok = builder.SetCell(r, c, std::to_string(cell.value.int_value)); break;
        // The same NumberText as for .xlsx, so a number reads alike from either format.
        case FREEXL_CELL_DOUBLE: ok = builder.SetCell(r, c, NumberText(cell.value.double_value)); break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          // FreeXL hands over dates and times as text, so these types share the text branch. Types
          // not listed, such as an empty cell, store nothing.
          if (cell.value.text_value != nullptr) ok = builder.SetCell(r, c, cell.value.text_value);
          break;
        default: break;
      }
      if (!ok) return builder.Result();
    }
  }
  Utf8ToCp932(name, builder.Sheet().m_strName);
  return builder.Result();
}

CSheetResult ReadCsv(std::string_view bytes, const CSheetLimits& limits) {
  if (bytes.size() > limits.m_nFileBytes) {
    return Failure("is larger than " + std::to_string(limits.m_nFileBytes >> 20) + " MB");
  }
  // Excel saves CSV as UTF-8 with a byte-order mark or in the system's code
  // page, CP932 on a Japanese desktop. The fields are split on the CP932
  // bytes: a comma, a quote and the line ends are never the second byte of
  // a double-byte character there.
  std::string text;
  // The mark is removed before decoding, or it would become part of the first field.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // Plain ASCII passes this test and converts to itself, so only bytes that are not valid UTF-8
  // are taken as CP932, just as they stand.
  if (IsValidUtf8(bytes)) {
    if (!Utf8ToCp932(bytes, text)) return Failure("holds text that is not Japanese Shift-JIS text");
  } else {
    text.assign(bytes);
  }
  CSheetBuilder builder(limits);
  CSheet& sheet = builder.Sheet();
  // Quotes protect commas and line ends here, as in every CSV Excel saves;
  // the sources' own rule (quotes never protect a comma) is not this one.
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  bool any = false;
  std::size_t cells = 0;
  // Ends a field and applies the bounds that SetCell would. Empty fields past the last column are
  // dropped, so a row with trailing commas passes while a value there fails. The clear gives the
  // moved-from string a known state for the next field.
  auto endField = [&]() {
    if (field.size() > limits.m_nCellBytes) return builder.CellTooLarge();
    if (!field.empty() && !builder.CountCell()) return false;
    if (row.size() >= limits.m_nColumns && !field.empty()) {
      return builder.Fail("a row holds values beyond column " + std::to_string(limits.m_nColumns));
    }
    if (row.size() < limits.m_nColumns) row.push_back(std::move(field));
    field.clear();
    ++cells;
    return true;
  };
  // Ends the last field, drops empty cells at the row's end and adds the row. A blank line still
  // adds an empty row, which keeps later rows in their places.
  auto endRow = [&]() {
    if (!endField()) return false;
    if (sheet.m_Rows.size() >= limits.m_nRows) {
      return builder.Fail("the sheet has more than " + std::to_string(limits.m_nRows) + " rows");
    }
    while (!row.empty() && row.back().empty()) row.pop_back();
    sheet.m_Rows.push_back(std::move(row));
    row.clear();
    any = false;
    return true;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Inside quotes a doubled quote is one quote character, and a single one closes. The input
        // "a""b",c gives the fields a"b and c.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field.push_back(c);
      }
    } else if (c == '"' && field.empty()) {
      // A quote opens a quoted field only while the field is empty; later in an unquoted field, as
      // in 5"x, it is an ordinary character.
      quoted = true;
      any = true;
    } else if (c == ',') {
      if (!endField()) return builder.Result();
      any = true;
    } else if (c == '\n' || c == '\r') {
      // CR LF is one line end, so the LF is skipped; a lone CR or LF ends a row as well.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (!endRow()) return builder.Result();
    } else {
      field.push_back(c);
      any = true;
    }
    // Tested as the field grows, so a quote that is not closed stops the reading at the cell bound
    // instead of gathering the rest of the file.
    if (field.size() > limits.m_nCellBytes) {
      builder.CellTooLarge();
      return builder.Result();
    }
  }
  // Adds a last row that has no line end. After a final line end nothing is pending, so no extra
  // empty row appears.
  if ((any || !field.empty() || !row.empty()) && !endRow()) return builder.Result();
  (void)cells;
  return builder.Result();
}

CSheetResult ReadSheetFile(const std::string& path, std::string_view preferred, const CSheetLimits& limits) {
  CLockedFile file;
  if (!file.Open(path, CLockedFile::Mode::kRead)) return Failure(DescribeFault(file.GetFault()));
  if (file.StatedSize() > static_cast<int64_t>(limits.m_nFileBytes)) {
    return Failure("is larger than " + std::to_string(limits.m_nFileBytes >> 20) + " MB");
  }
  // Read in pieces up to the bound, whatever size the file states.
  std::string bytes;
  std::vector<char> piece(1 << 16);
  for (;;) {
    std::size_t got = 0;
    if (!file.ReadPiece(piece.data(), piece.size(), got)) return Failure(DescribeFault(file.GetFault()));
    if (got == 0) break;
    // Tested before appending, so `bytes` does not grow past the bound even if the file holds more
    // than its stated size.
    if (bytes.size() + got > limits.m_nFileBytes) {
      return Failure("is larger than " + std::to_string(limits.m_nFileBytes >> 20) + " MB");
    }
    bytes.append(piece.data(), got);
  }
  // Released before the .xls reader runs, as it opens and locks the same path again for itself.
  // The other two readers work on the bytes already in memory.
  file.Close();
  switch (FormatOfBytes(bytes)) {
    case SheetFormat::kXls: return ReadXlsFile(path, preferred, limits);
    case SheetFormat::kXlsx: return ReadXlsx(bytes, preferred, limits);
    case SheetFormat::kCsv: break;
  }
  return ReadCsv(bytes, limits);
}

}  // namespace numora::allocation
