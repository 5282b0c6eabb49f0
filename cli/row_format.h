// The output formats of the commands that print result rows (lookup, live,
// reverse, harvest): export lines, as Save writes them (the default), CSV
// (RFC 4180), TSV with backslash escapes, and JSON Lines. Each format is one
// entry of kRowFormats, its escaping and its row's shape data of the entry;
// the option parser, --help, the error messages, the escapers and the row
// printer all read it, and every command prints its rows through one
// CRowPrinter, so the formats and their escaping live here alone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cli_common.h"
#include "cp932.h"
#include "encoding.h"
#include "export_lines.h"
#include "number_forms.h"
#include "written_form.h"

namespace numora::cli {

enum class RowFormat { kExport, kCsv, kTsv, kJsonl };

// How a format lays out one row.
enum class RowShape {
  kExportLine,  // number, name and data joined by commas, nothing escaped
  kDelimited,   // the columns, between the format's row opening and closing
  kJsonObject,  // the same, each a named member: "name":"text" or "name":number
};

// What becomes of a lead byte that begins no character in the stored CP932
// bytes. Bound for UTF-8, where it shows as U+FFFD anyway, it becomes the
// byte 0xFF (no character, and no lead byte) in all but kKept.
enum class StrayLeadByte {
  kKept,         // as it is: no byte the format adds can be the second byte of a character
  kNoCharacter,  // as it is in CP932, but 0xFF bound for UTF-8, where an escape after it would pair with it
  kEscaped,      // as \xHH in CP932 too, since the backslash of an escape after it would pair with it
};

// An ASCII byte a format escapes, and what it writes instead.
struct ByteEscape {
  char byte = '\0';
  std::string_view form;  // empty: no entry
};

// A format is its entry: a new delimited or table format is one more entry
// (and its enumerator), which the option parser, --help, the error messages,
// the escapers and the row printer all read. A field an entry leaves out
// takes the value given here: a format states what sets it apart.
struct RowFormatInfo {
  RowFormat format;
  std::string_view name;   // as --format takes it
  std::string_view title;  // the format's own name, for messages
  RowShape shape;
  // The row: its opening, the separator between two fields, its closing
  // (before the line end). The format command joins its columns by the
  // separator alone.
  std::string_view rowOpening = {};
  char separator = ',';
  std::string_view rowClosing = {};
  // A line under the header's column names, when the format has one: this
  // text in each column, laid out as a row.
  std::string_view headerRule = {};
  // How a text inside a field is written. The bytes of `escapes` are
  // written as their forms, and, when `controlEscape` is given, every other
  // control byte (00-1F, 7F) as it and two lower-case hex digits. A lead
  // byte with a byte of the trail range after it is one character, whose
  // second byte is never escaped.
  std::array<ByteEscape, 6> escapes = {};
  std::string_view controlEscape = {};
  // A format that quotes: a field holding one of `quotedWhen`, or beginning
  // or ending with a space, goes between two `quote`s, escaped; any other
  // field as it is. (Every escaped byte is one of `quotedWhen`.)
  char quote = '\0';
  std::string_view quotedWhen = {};
  StrayLeadByte strayLead = StrayLeadByte::kKept;
  // Which of the options that only some formats take apply.
  bool header = false;           // a line of column names first
  bool crlf = false;             // CR LF after each row
  bool cp932 = false;            // the stored Shift-JIS bytes rather than UTF-8
  bool kinds = false;            // the kind and a tab before each line
  bool spreadsheetSafe = false;  // a leading ' on a field a spreadsheet would run
  // harvest: the rows carry the file, line number and field index.
  bool harvestPlace = false;
  // The commands whose --format takes it, by their names in the command
  // table, a space between two. The format command writes numbers, not
  // result rows, and takes the formats that make a row of named columns.
  std::string_view commands;
};

inline constexpr std::array<RowFormatInfo, 4> kRowFormats = {{
    {.format = RowFormat::kExport,
     .name = "export",
     .title = "export line",
     .shape = RowShape::kExportLine,
     .cp932 = true,
     .kinds = true,
     .commands = "lookup live reverse harvest"},
    {.format = RowFormat::kCsv,  // RFC 4180
     .name = "csv",
     .title = "CSV",
     .shape = RowShape::kDelimited,
     .escapes = {{{'"', "\"\""}}},
     .quote = '"',
     .quotedWhen = "\",\r\n",
     .header = true,
     .crlf = true,
     .cp932 = true,
     .spreadsheetSafe = true,
     .harvestPlace = true,
     .commands = "lookup live reverse harvest format"},
    {.format = RowFormat::kTsv,
     .name = "tsv",
     .title = "TSV",
     .shape = RowShape::kDelimited,
     .separator = '\t',
     .escapes = {{{'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\\', "\\\\"}}},
     .strayLead = StrayLeadByte::kEscaped,
     .header = true,
     .crlf = true,
     .cp932 = true,
     .spreadsheetSafe = true,
     .harvestPlace = true,
     .commands = "lookup live reverse harvest format"},
    {.format = RowFormat::kJsonl,
     .name = "jsonl",
     .title = "JSON",
     .shape = RowShape::kJsonObject,
     .rowOpening = "{",
     .rowClosing = "}",
     .escapes = {{{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}}},
     .controlEscape = "\\u00",
     .strayLead = StrayLeadByte::kNoCharacter,
     .crlf = true,
     .harvestPlace = true,
     .commands = "lookup live reverse harvest format"},
}};

// The entry of `format`.
constexpr const RowFormatInfo& FormatInfo(RowFormat format) {
  for (const RowFormatInfo& info : kRowFormats) {
    if (info.format == format) return info;
  }
  return kRowFormats[0];  // every enumerator has its entry (checked below)
}

namespace detail {

// The form `info` writes for the ASCII byte `b`; empty when it keeps it.
// (A control byte's form under `controlEscape` takes its hex digits after.)
constexpr std::string_view EscapeFormOf(const RowFormatInfo& info, unsigned char b) {
  for (const ByteEscape& e : info.escapes) {
    if (!e.form.empty() && static_cast<unsigned char>(e.byte) == b) return e.form;
  }
  if (!info.controlEscape.empty() && (b < 0x20 || b == 0x7F)) return info.controlEscape;
  return {};
}

// The escaped bytes the one-pass conversion to UTF-8 must look for one by
// one: all but a leading run of control bytes, which it finds by range.
constexpr std::size_t SingleEscapedBytes(const RowFormatInfo& info) {
  const bool controls = !info.controlEscape.empty();
  std::size_t count = controls ? 1 : 0;  // DEL, above the control run
  for (const ByteEscape& e : info.escapes) {
    if (!e.form.empty() && (!controls || static_cast<unsigned char>(e.byte) >= 0x20)) ++count;
  }
  return count;
}

// Whether the escapers must walk the text character by character: an
// escaped byte may be the second byte of a character, or a stray lead byte
// is changed.
constexpr bool WalksCharacters(const RowFormatInfo& info) {
  if (info.strayLead != StrayLeadByte::kKept) return true;
  for (const ByteEscape& e : info.escapes) {
    if (!e.form.empty() && cp932::IsTrailByte(static_cast<unsigned char>(e.byte))) return true;
  }
  return false;
}

// A format that keeps stray lead bytes adds no byte that could pair with
// one, and a quoting format escapes only bytes that make a field quoted.
constexpr bool EscapesAreSound(const RowFormatInfo& info) {
  for (const ByteEscape& e : info.escapes) {
    if (e.form.empty()) continue;
    if (e.form.size() > CAsciiEscapes::kLongestForm || static_cast<unsigned char>(e.byte) >= 0x80) return false;
    if (info.strayLead == StrayLeadByte::kKept && cp932::IsTrailByte(static_cast<unsigned char>(e.form[0]))) {
      return false;
    }
    if (info.quote != '\0' && info.quotedWhen.find(e.byte) == std::string_view::npos) return false;
  }
  return info.controlEscape.empty() || info.strayLead != StrayLeadByte::kKept ||
         !cp932::IsTrailByte(static_cast<unsigned char>(info.controlEscape[0]));
}

constexpr bool EveryFormatHasItsEntry() {
  std::size_t i = 0;
  for (const RowFormatInfo& info : kRowFormats) {
    if (static_cast<std::size_t>(info.format) != i++) return false;
  }
  return true;
}

}  // namespace detail

static_assert(detail::EveryFormatHasItsEntry(), "kRowFormats lists the formats in the order of RowFormat");
static_assert([] {
  for (const RowFormatInfo& info : kRowFormats) {
    if (detail::SingleEscapedBytes(info) > CAsciiEscapes::kMostSingleBytes) return false;
  }
  return true;
}(), "a format escapes more single bytes than the one-pass conversion looks for a group at a time");
static_assert([] {
  for (const RowFormatInfo& info : kRowFormats) {
    if (!detail::EscapesAreSound(info)) return false;
  }
  return true;
}(), "a format keeps stray lead bytes but an escape of it begins with a byte that pairs with one, "
     "or it quotes and escapes a byte that does not make a field quoted");

// Whether the --format of `command` takes `info`.
constexpr bool TakesFormat(std::string_view command, const RowFormatInfo& info) {
  for (std::string_view rest = info.commands; !rest.empty();) {
    const std::size_t space = rest.find(' ');
    if (rest.substr(0, space) == command) return true;
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  return false;
}

// An option that only some formats take.
struct FormatOption {
  std::string_view flag;
  bool RowFormatInfo::*applies;
  bool refusedElsewhere;  // an error with the other formats (else no effect there)
  std::string_view help;  // what it does, for --help
};

inline constexpr std::array<FormatOption, 4> kFormatOptions = {{
    {"--header", &RowFormatInfo::header, true, "a line of column names first"},
    {"--crlf", &RowFormatInfo::crlf, true, "CR LF line ends"},
    {"--spreadsheet-safe", &RowFormatInfo::spreadsheetSafe, true,
     "a field beginning with =, +, -, @, tab or CR gets a leading ' (no longer the exact text)"},
    {"--kinds", &RowFormatInfo::kinds, false, "the row's kind (0-4) and a tab first"},
}};

// The options of the row-printing commands, added to a command's own.
OptionTable RowFormatOptions(OptionTable own);

// "[--format export|csv|tsv|jsonl] [--header] [--crlf] [--spreadsheet-safe] [--kinds]"
// for the usage line of `command`.
std::string RowFormatUsage(std::string_view command);
// The lines of --help that explain --format and the options above, each
// saying which of the formats of `command` it goes with.
std::string RowFormatHelp(std::string_view command);

// The names of the formats `command` takes (those whose `applies` is set,
// when given), joined by `separator`, the last two by `last`:
// "csv, tsv or jsonl".
std::string FormatNameList(std::string_view command, std::string_view separator, std::string_view last,
                           bool RowFormatInfo::*applies = nullptr);

// The entry that --format names, when the command of `args` takes it; null
// when --format is not given. Throws UsageError for any other name, with
// the names the command takes.
const RowFormatInfo* RequestedFormat(const Args& args);
// Throws UsageError for --cp932 with a format that is UTF-8 text, and for an
// option of kFormatOptions refused elsewhere that `format` (null: rows that
// are no format of the table) has no use for.
void CheckFormatOptions(const Args& args, const RowFormatInfo* format);

struct RowLayout {
  RowFormat format = RowFormat::kExport;
  bool header = false;           // csv, tsv: a line of column names first
  bool crlf = false;             // csv, tsv, jsonl: CR LF after each row
  bool cp932 = false;            // the stored bytes rather than UTF-8
  bool kinds = false;            // export: the row's kind and a tab first
  bool spreadsheetSafe = false;  // csv, tsv: a field a spreadsheet would run is defused
  bool normalized = false;       // the number as written and its normalized digits
  bool harvest = false;          // the file, line number and field index of each row
  // csv, tsv, jsonl: the group lengths that give each row's number its
  // written form and shape (the last two fields, or before the extension in
  // normalized layouts); empty without format.txt.
  std::shared_ptr<const CWrittenForms> forms;

  const RowFormatInfo& Info() const { return FormatInfo(format); }
  // True when rows go out exactly as Save writes the list.
  bool IsStoredForm() const { return format == RowFormat::kExport && !kinds && !normalized; }
  // True when the rows show their kind, which classifying a row (the mail
  // domain of its carrier) decides; export lines alone do without it.
  bool ShowsKinds() const { return kinds || Info().shape != RowShape::kExportLine; }
};

// The layout the command line asks for. Throws UsageError for an unknown
// format, for --cp932 with a format that is UTF-8 text, and for an option
// that the format has no use for.
RowLayout RowLayoutFromArgs(const Args& args, bool normalized, bool harvest);

// One result row and what is known about how it was found. Texts are CP932.
struct RowText {
  std::string_view number;  // as the row shows it; empty on a continuation row
  std::string_view above;   // a continuation row: the number above it, when the caller holds it
  std::string_view name;
  std::string_view data;
  int32_t kind = 0;
  std::string_view key;      // the dictionary key that matched
  std::string_view written;  // normalized layouts: the number as written
  std::string_view file;     // harvest: the file ("-" for standard input)
  int64_t line = 0;          // harvest: the line number, from 1
  int32_t field = 0;         // harvest: the field index, from 0
};

class CRowPrinter {
 public:
  CRowPrinter(Output& out, const RowLayout& layout) : m_out(out), m_layout(layout), m_info(layout.Info()) {}

  // The header line, when the layout has one; call once before any row.
  void Header();
  // One row. A continuation row (empty number) shows the number of the row
  // above it, as export lines do, and is marked as a continuation in the
  // other formats.
  void Row(const RowText& row);
  // The caller gives every continuation row the number above it
  // (RowText::above), so the printer keeps no copy of the last number.
  void SetNumbersHeld() { m_bNumbersHeld = true; }
  // The export line of a row showing `number` (the row's own, or the one
  // above it), `name` and `data`, and its line end.
  void ExportLine(std::string_view number, std::string_view name, std::string_view data);

  const RowLayout& Layout() const { return m_layout; }

 private:
  // Texts longer than this are escaped and written in pieces of about this
  // size, straight to the output, so that a long line is never held again
  // in its escaped form.
  static constexpr std::size_t kLongText = 64 * 1024;

  void ExportRow(const RowText& row, std::string_view number);
  // The columns of a row of fields, in order: each a text, a number or a
  // flag, named in the rows of named members; in the header (Names) each
  // writes its name instead. Made for each shape, so that a row does not
  // ask its shape again for each field.
  void FieldsRow(const RowText& row, std::string_view number, bool continuation);
  template <RowShape S, bool Names>
  void FieldsRowOf(const RowText& row, std::string_view number, bool continuation);
  enum Column : unsigned char {
    kNumberColumn, kNormalizedColumn, kNameColumn, kDataColumn, kKindColumn, kKeyColumn, kContinuationColumn,
    kFileColumn, kLineColumn, kFieldColumn, kWrittenColumn, kShapeColumn, kExtensionColumn, kColumnCount
  };
  template <Column C, RowShape S, bool Names>
  void Text(std::string_view cp932);
  template <Column C, RowShape S, bool Names>
  void Integer(int64_t value);
  template <Column C, RowShape S, bool Names>
  void Flag(bool value);
  template <Column C, RowShape S>
  void BeginField();
  template <Column C>
  void Name();
  void BeginRow();
  void Separator();
  // `cp932` escaped in the row's format onto `out`, in the row's encoding.
  void AppendText(std::string& out, std::string_view cp932);
  // The same after the row built so far; a long text is written out in
  // pieces.
  void PutText(std::string_view cp932);
  void PutLongText(std::string_view cp932);
  // The written form and the shape of the row's number.
  void Describe(std::string_view number);
  // Normalized layouts: the extension written after the number (内線123,
  // ext. 123, (代)), kept out of its digits; empty when none.
  static std::string_view Extension(std::string_view written);
  // A text that many rows repeat (the data of the rows of one harvested
  // line, the file name), escaped and converted once; a long one is not
  // kept but written in pieces each time.
  struct EscapeCache {
    std::string in;
    std::string out;
  };
  void PutCached(EscapeCache& cache, std::string_view cp932);
  template <Column C, RowShape S, bool Names>
  void CachedText(EscapeCache& cache, std::string_view cp932);
  // Bytes in the output's encoding, and the row built so far, written out.
  void Emit(std::string_view bytes);
  void FlushRow();
  void EndRow();

  Output& m_out;
  RowLayout m_layout;
  const RowFormatInfo& m_info;
  bool m_bNumbersHeld = false;
  std::string m_lastNumber;  // for continuation rows, unless the caller holds it
  std::string m_row;         // the row being built, in the output's encoding
  std::string m_line;
  std::string m_piece;       // a piece of a long text, escaped
  EscapeCache m_data;
  EscapeCache m_file;
  // The names met so far, each escaped once: rows repeat a few thousand.
  static constexpr std::size_t kNameSlots = 4096;
  std::unique_ptr<EscapeCache[]> m_names;
  EscapeCache& NameCache(std::string_view name);
  EscapeCache m_exportData;  // the data of export lines in UTF-8, with the line end
  CWrittenNumber m_written;
  std::string m_guarded;  // a field with the spreadsheet guard before it
  bool m_firstField = true;
  std::size_t m_nFields = 0;  // the columns of the header
};

// Whether a spreadsheet would run `text` as a formula: it begins with =, +,
// -, @, a tab or CR.
bool LooksLikeFormula(std::string_view text);

// The escaped forms of one CP932 field, kept apart for their tests. A lead
// byte with a byte of the trail range after it is one character, as the
// conversion to UTF-8 reads it, so an escape never lands inside one. Rows
// bound for UTF-8 (`forUtf8`) are escaped in CP932 and converted whole, once:
// there a stray lead byte, which UTF-8 shows as U+FFFD anyway, becomes the
// byte 0xFF (no character, and no lead byte), so that it cannot pair with
// the backslash of an escape behind it.
// CSV: quoted when it holds a quote, comma, CR or LF (or begins or ends with
// a space), inner quotes doubled; a stray lead byte stays, as a quote can
// never pair with it.
void AppendCsvField(std::string& out, std::string_view cp932, bool forUtf8 = false);
// TSV: tab, LF, CR and backslash as \t, \n, \r and \\; in CP932 a stray lead
// byte as \xHH (lower-case hex), as a backslash after it would pair with it.
void AppendTsvField(std::string& out, std::string_view cp932, bool forUtf8 = false);
// JSON string contents: quote, backslash and control characters escaped.
void AppendJsonString(std::string& out, std::string_view cp932, bool forUtf8 = false);
// A field escaped in `format`: the escaper above that its quoting names.
void AppendField(RowFormat format, std::string& out, std::string_view cp932, bool forUtf8);
// A field escaped in `format` and converted to UTF-8 in one pass: what the
// escapers above with `forUtf8`, then Cp932ToUtf8, make of it.
void AppendFieldAsUtf8(RowFormat format, std::string& out, std::string_view cp932);
// The escapers above looking at every byte in turn, where they skip plain
// runs a group of bytes at a time: the plain form their test holds them to.
void AppendFieldBytewise(RowFormat format, std::string& out, std::string_view cp932, bool forUtf8);

}  // namespace numora::cli
