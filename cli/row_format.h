// The output formats of the commands that print result rows (lookup, live,
// reverse, harvest): export lines, as Save writes them (the default), CSV
// (RFC 4180), TSV with backslash escapes, and JSON Lines. Every command
// prints its rows through one CRowPrinter, so the formats and their escaping
// live here alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli_common.h"
#include "export_lines.h"

namespace numora::cli {

enum class RowFormat { kExport, kCsv, kTsv, kJsonl };

struct RowLayout {
  RowFormat format = RowFormat::kExport;
  bool header = false;      // csv, tsv: a line of column names first
  bool crlf = false;        // csv, tsv, jsonl: CR LF after each row
  bool cp932 = false;       // the stored bytes rather than UTF-8
  bool kinds = false;       // export: the row's kind and a tab first
  bool normalized = false;  // the number as written and its normalized digits
  bool harvest = false;     // the file, line number and field index of each row

  // True when rows go out exactly as Save writes the list.
  bool IsStoredForm() const { return format == RowFormat::kExport && !kinds && !normalized; }
};

// The options of the row-printing commands, added to a command's own.
OptionSpec RowFormatOptions(OptionSpec own);

// The layout the command line asks for. Throws UsageError for an unknown
// format, for jsonl with --cp932 (JSON is UTF-8), and for --header or
// --crlf where the format has no use for them.
RowLayout RowLayoutFromArgs(const Args& args, bool normalized, bool harvest);

// One result row and what is known about how it was found. Texts are CP932.
struct RowText {
  std::string_view number;  // as the row shows it; empty on a continuation row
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
  CRowPrinter(Output& out, const RowLayout& layout) : m_out(out), m_layout(layout) {}

  // The header line, when the layout has one; call once before any row.
  void Header();
  // One row. A continuation row (empty number) shows the number of the row
  // above it, as export lines do, and is marked as a continuation in the
  // other formats.
  void Row(const RowText& row);

  const RowLayout& Layout() const { return m_layout; }

 private:
  void Separator();
  // `cp932` escaped in the row's format onto `out`, in the row's encoding.
  void AppendText(std::string& out, std::string_view cp932);
  void Field(std::string_view cp932);
  void Number(int64_t value);
  void JsonField(std::string_view name, std::string_view cp932);
  // A text that many rows repeat (the data of the rows of one harvested
  // line, the file name), escaped and converted once.
  struct EscapeCache {
    std::string in;
    std::string out;
  };
  std::string_view Escaped(EscapeCache& cache, std::string_view cp932);
  void EndRow();

  Output& m_out;
  RowLayout m_layout;
  CExportLineBuilder m_builder;
  std::string m_lastNumber;  // for continuation rows
  std::string m_row;         // the row being built, in the output's encoding
  std::string m_line;
  EscapeCache m_data;
  EscapeCache m_file;
  bool m_firstField = true;
};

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
// TSV: tab, LF, CR and backslash as \t, \n, \r and \\.
void AppendTsvField(std::string& out, std::string_view cp932, bool forUtf8 = false);
// JSON string contents: quote, backslash and control characters escaped.
void AppendJsonString(std::string& out, std::string_view cp932, bool forUtf8 = false);
// A field escaped in `format` and converted to UTF-8 in one pass: what the
// escapers above with `forUtf8`, then Cp932ToUtf8, make of it.
void AppendFieldAsUtf8(RowFormat format, std::string& out, std::string_view cp932);
// The escapers above looking at every byte in turn, where they skip plain
// runs a group of bytes at a time: the plain form their test holds them to.
void AppendFieldBytewise(RowFormat format, std::string& out, std::string_view cp932, bool forUtf8);

}  // namespace numora::cli
