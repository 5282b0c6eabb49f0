#include "row_format.h"

#include "number_forms.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <type_traits>

#include "cli_common.h"
#include "cli_dictionaries.h"
#include "cp932.h"
#include "encoding.h"
#include "text_scan.h"

namespace numora::cli {

using namespace std::string_view_literals;

namespace {

// What a byte is to an escaper: plain, the lead byte of a character, or one
// the format escapes.
enum ByteClass : unsigned char { kPlain, kLead, kEscaped };

using ByteClasses = std::array<ByteClass, 256>;

constexpr ByteClasses MakeClasses(std::string_view escaped, bool controls) {
  ByteClasses classes{};
  for (int b = 0; b < 256; ++b) {
    if (cp932::IsLeadByte(static_cast<unsigned char>(b))) classes[b] = kLead;
    if (controls && (b < 0x20 || b == 0x7F)) classes[b] = kEscaped;
  }
  for (char c : escaped) classes[static_cast<unsigned char>(c)] = kEscaped;
  return classes;
}

constexpr ByteClasses ClassesOf(const RowFormatInfo& info) { return MakeClasses(info.escaped, info.escapesControls); }

constexpr ByteClasses kTsvClasses = ClassesOf(FormatInfo(RowFormat::kTsv));
constexpr ByteClasses kJsonClasses = ClassesOf(FormatInfo(RowFormat::kJsonl));
constexpr ByteClasses kPlainClasses = ClassesOf(FormatInfo(RowFormat::kExport));

// Bytes that need a look: the plain ones are ASCII and not escaped. The
// ScanGroup form finds them a group at a time; NoGroup makes the escapers
// take every byte one at a time, the plain form the test holds them to.
struct NoGroup {};

template <RowFormat F>
uint32_t EscapeMarks(const text_scan::ScanGroup& g) {
  constexpr const RowFormatInfo& info = FormatInfo(F);
  uint32_t marks = g.NonAscii();
  if constexpr (info.escapesControls) marks |= g.Below(0x20) | g.Match('\x7F');
  for (const char c : info.escaped) marks |= g.Match(c);
  return marks;
}
uint32_t CsvMarks(const text_scan::ScanGroup& g) {
  uint32_t marks = 0;
  for (const char c : FormatInfo(RowFormat::kCsv).quotedWhen) marks |= g.Match(c);
  return marks;
}
constexpr auto TsvMarks = EscapeMarks<RowFormat::kTsv>;
constexpr auto JsonMarks = EscapeMarks<RowFormat::kJsonl>;

template <class Group>
std::size_t SkipPlain(std::string_view text, std::size_t from, uint32_t (*marks)(const text_scan::ScanGroup&)) {
  if constexpr (std::is_same_v<Group, NoGroup>) {
    return from;
  } else {
    return text_scan::SkipUnmarked<Group>(text, from, marks);
  }
}

// Appends `text` with each byte of class kEscaped handed to `escape`. A lead
// byte with a byte of the trail range after it is one character, as the
// conversion to UTF-8 reads it, so an escape never lands inside one; a
// stray lead byte is made 0xFF for UTF-8, and otherwise kept or written as
// \xHH, as `stray` says. Plain runs are copied whole.
template <class Group, typename Escape>
void AppendEscaped(std::string& out, std::string_view text, bool forUtf8, const ByteClasses& classes,
                   uint32_t (*marks)(const text_scan::ScanGroup&), Escape escape, StrayLeadByte stray) {
  const std::size_t n = text.size();
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(text[i]);
    const ByteClass cls = classes[b];
    if (cls == kPlain) {
      i = std::max(i + 1, SkipPlain<Group>(text, i + 1, marks));
      continue;
    }
    if (cls == kLead) {
      if (i + 1 < n && cp932::IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
        i += 2;
        continue;
      }
      if (!forUtf8 && stray == StrayLeadByte::kKept) {
        ++i;
        continue;
      }
      out.append(text.data() + run, i - run);
      if (forUtf8) {
        out.push_back('\xFF');
      } else {
        out += "\\x";
        AppendHexByte(out, b);
      }
    } else {
      out.append(text.data() + run, i - run);
      escape(out, b);
    }
    run = ++i;
  }
  out.append(text.data() + run, n - run);
}

template <class Group>
bool NeedsCsvQuotes(std::string_view text) {
  if (text.empty()) return false;
  if (text.front() == ' ' || text.back() == ' ') return true;
  // None of these bytes can be the second byte of a character.
  static constexpr ByteClasses kQuoted = [] {
    ByteClasses classes{};
    for (char c : FormatInfo(RowFormat::kCsv).quotedWhen) classes[static_cast<unsigned char>(c)] = kEscaped;
    return classes;
  }();
  for (std::size_t i = SkipPlain<Group>(text, 0, CsvMarks); i < text.size(); ++i) {
    if (kQuoted[static_cast<unsigned char>(text[i])] != kPlain) return true;
  }
  return false;
}

// The inside of a quoted CSV field: every quote doubled.
void AppendQuotesDoubled(std::string& out, std::string_view cp932) {
  for (;;) {
    const std::size_t quote = cp932.find('"');
    if (quote == std::string_view::npos) break;
    out.append(cp932.substr(0, quote + 1));
    out.push_back('"');
    cp932.remove_prefix(quote + 1);
  }
  out.append(cp932);
}

template <class Group>
void AppendCsv(std::string& out, std::string_view cp932) {
  // A quote is never the second byte of a character, and a stray lead byte
  // before one does not pair with it, so CSV needs no character walk.
  if (!NeedsCsvQuotes<Group>(cp932)) {
    out.append(cp932);
    return;
  }
  out.push_back('"');
  AppendQuotesDoubled(out, cp932);
  out.push_back('"');
}

void TsvEscape(std::string& o, unsigned char c) {
  o.push_back('\\');
  o.push_back(c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\');
}

void JsonEscape(std::string& o, unsigned char c) {
  switch (c) {
    case '"': o += "\\\""; break;
    case '\\': o += "\\\\"; break;
    case '\n': o += "\\n"; break;
    case '\r': o += "\\r"; break;
    case '\t': o += "\\t"; break;
    default:
      o += "\\u00";
      AppendHexByte(o, c);
  }
}

template <class Group>
void AppendTsv(std::string& out, std::string_view cp932, bool forUtf8) {
  AppendEscaped<Group>(out, cp932, forUtf8, kTsvClasses, TsvMarks, TsvEscape,
                       FormatInfo(RowFormat::kTsv).strayLead);
}

template <class Group>
void AppendJson(std::string& out, std::string_view cp932, bool forUtf8) {
  AppendEscaped<Group>(out, cp932, forUtf8, kJsonClasses, JsonMarks, JsonEscape,
                       FormatInfo(RowFormat::kJsonl).strayLead);
}

// The same escapes made while converting to UTF-8, for the conversion's
// single pass.
CAsciiEscapes EscapesOfClasses(const ByteClasses& classes, void (*escape)(std::string&, unsigned char)) {
  return CAsciiEscapes([&](unsigned char c) {
    std::string form;
    if (classes[c] == kEscaped) escape(form, c);
    return form;
  });
}
const CAsciiEscapes kCsvEscapes([](unsigned char c) { return c == '"' ? std::string("\"\"") : std::string(); });
const CAsciiEscapes kTsvEscapes = EscapesOfClasses(kTsvClasses, TsvEscape);
const CAsciiEscapes kJsonEscapes = EscapesOfClasses(kJsonClasses, JsonEscape);

// The classes a format's short-field check goes by: what its quoting
// escapes.
const ByteClasses& ClassesOf(RowFormat format) {
  switch (format) {
    case RowFormat::kTsv: return kTsvClasses;
    case RowFormat::kJsonl: return kJsonClasses;
    case RowFormat::kCsv:
    case RowFormat::kExport: return kPlainClasses;
  }
  return kPlainClasses;
}

void AppendDecimal(std::string& out, int64_t value) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<std::size_t>(r.ptr - digits));
}

const char* const kColumns[] = {"number", "normalized", "name",  "data",    "kind",  "key",      "continuation",
                                "file",   "line",       "field", "written", "shape", "extension"};

}  // namespace

namespace {

// "a, b or c"
std::string ListOf(const std::vector<std::string_view>& names, std::string_view last,
                   std::string_view separator = ", ") {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? last : separator;
    list += names[i];
  }
  return list;
}

// The names of the formats `command` takes, those `applies` marks when given.
std::vector<std::string_view> FormatNames(std::string_view command, bool RowFormatInfo::*applies = nullptr) {
  std::vector<std::string_view> names;
  for (const RowFormatInfo& info : kRowFormats) {
    if (TakesFormat(command, info) && (applies == nullptr || info.*applies)) names.push_back(info.name);
  }
  return names;
}

}  // namespace

std::string FormatNameList(std::string_view command, std::string_view separator, std::string_view last,
                           bool RowFormatInfo::*applies) {
  return ListOf(FormatNames(command, applies), last, separator);
}

OptionTable RowFormatOptions(OptionTable own) {
  for (const FormatOption& option : kFormatOptions) own.flags.insert(std::string(option.flag));
  own.valued.insert("--format");
  return own;
}

std::string RowFormatUsage(std::string_view command) {
  std::string usage = "[--format " + FormatNameList(command, "|", "|") + "]";
  for (const FormatOption& option : kFormatOptions) {
    usage += " [";
    usage += option.flag;
    usage += ']';
  }
  return usage;
}

std::string RowFormatHelp(std::string_view command) {
  std::vector<std::string_view> names = FormatNames(command);
  std::string help;
  const std::string first(names.front());
  names.erase(names.begin());
  AppendOptionHelp(help, "--format", first + " (default), " + ListOf(names, " or ") + "; see numora-cli(1).");
  for (const FormatOption& option : kFormatOptions) {
    AppendOptionHelp(help, option.flag,
                     ListOf(FormatNames(command, option.applies), " and ") + ": " + std::string(option.help) + ".");
  }
  return help;
}

const RowFormatInfo* RequestedFormat(const Args& args) {
  if (args.values.count("--format") == 0) return nullptr;
  const std::string name = args.Value("--format");
  for (const RowFormatInfo& info : kRowFormats) {
    if (info.name == name && TakesFormat(args.command, info)) return &info;
  }
  throw UsageError("--format must be " + ListOf(FormatNames(args.command), " or ") + ", not '" + name + "'");
}

void CheckFormatOptions(const Args& args, const RowFormatInfo* format) {
  if (format != nullptr && !format->cp932 && args.Has("--cp932")) {
    throw UsageError("--format " + std::string(format->name) + " cannot be combined with --cp932: " +
                     std::string(format->title) + " text is UTF-8");
  }
  for (const FormatOption& option : kFormatOptions) {
    if (option.refusedElsewhere && (format == nullptr || !(format->*option.applies)) &&
        args.Has(std::string(option.flag))) {
      throw UsageError(std::string(option.flag) + " goes with --format " +
                       ListOf(FormatNames(args.command, option.applies), " or "));
    }
  }
}

RowLayout RowLayoutFromArgs(const Args& args, bool normalized, bool harvest) {
  RowLayout layout;
  const RowFormatInfo* requested = RequestedFormat(args);
  const RowFormatInfo* info = requested != nullptr ? requested : &kRowFormats.front();
  layout.format = info->format;
  layout.header = args.Has("--header");
  layout.crlf = args.Has("--crlf");
  layout.cp932 = args.Has("--cp932");
  layout.kinds = args.Has("--kinds");
  layout.spreadsheetSafe = args.Has("--spreadsheet-safe");
  layout.normalized = normalized;
  layout.harvest = harvest;
  if (info->shape != RowShape::kExportLine) {
    auto forms = std::make_shared<CWrittenForms>();
    LoadWrittenForms(args.Dir(), *forms, false);
    layout.forms = std::move(forms);
  }
  CheckFormatOptions(args, info);
  return layout;
}

void AppendCsvField(std::string& out, std::string_view cp932, bool /*forUtf8*/) {
  AppendCsv<text_scan::ScanGroup>(out, cp932);
}

void AppendTsvField(std::string& out, std::string_view cp932, bool forUtf8) {
  AppendTsv<text_scan::ScanGroup>(out, cp932, forUtf8);
}

void AppendJsonString(std::string& out, std::string_view cp932, bool forUtf8) {
  AppendJson<text_scan::ScanGroup>(out, cp932, forUtf8);
}

void AppendField(RowFormat format, std::string& out, std::string_view cp932, bool forUtf8) {
  switch (FormatInfo(format).quoting) {
    case FieldQuoting::kCsvQuotes: AppendCsvField(out, cp932, forUtf8); return;
    case FieldQuoting::kBackslashEscapes: AppendTsvField(out, cp932, forUtf8); return;
    case FieldQuoting::kJsonString: AppendJsonString(out, cp932, forUtf8); return;
    case FieldQuoting::kNone: out.append(cp932); return;
  }
}

void AppendFieldAsUtf8(RowFormat format, std::string& out, std::string_view cp932) {
  switch (FormatInfo(format).quoting) {
    case FieldQuoting::kCsvQuotes:
      if (!NeedsCsvQuotes<text_scan::ScanGroup>(cp932)) {
        AppendCp932AsUtf8(out, cp932);
        return;
      }
      out.push_back('"');
      AppendCp932AsUtf8Escaped(out, cp932, kCsvEscapes);
      out.push_back('"');
      return;
    case FieldQuoting::kBackslashEscapes: AppendCp932AsUtf8Escaped(out, cp932, kTsvEscapes); return;
    case FieldQuoting::kJsonString: AppendCp932AsUtf8Escaped(out, cp932, kJsonEscapes); return;
    case FieldQuoting::kNone: AppendCp932AsUtf8(out, cp932); return;
  }
}

void AppendFieldBytewise(RowFormat format, std::string& out, std::string_view cp932, bool forUtf8) {
  switch (FormatInfo(format).quoting) {
    case FieldQuoting::kCsvQuotes: AppendCsv<NoGroup>(out, cp932); return;
    case FieldQuoting::kBackslashEscapes: AppendTsv<NoGroup>(out, cp932, forUtf8); return;
    case FieldQuoting::kJsonString: AppendJson<NoGroup>(out, cp932, forUtf8); return;
    case FieldQuoting::kNone: out.append(cp932); return;
  }
}

void CRowPrinter::Header() {
  if (!m_layout.header) return;
  m_row.clear();
  m_firstField = true;
  for (const char* column : kColumns) {
    const std::string_view name = column;
    if ((name == "normalized" || name == "extension") && !m_layout.normalized) continue;
    if ((name == "file" || name == "line" || name == "field") && !m_layout.harvest) continue;
    Field(name);
  }
  EndRow();
}

void CRowPrinter::Separator() {
  if (!m_firstField) m_row.push_back(m_info.separator);
  m_firstField = false;
}

bool LooksLikeFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

void CRowPrinter::AppendText(std::string& out, std::string_view cp932) {
  if (m_layout.spreadsheetSafe && LooksLikeFormula(cp932)) {
    // A spreadsheet shows a text after ' as it stands instead of running it.
    m_guarded.assign("'");
    m_guarded.append(cp932);
    cp932 = m_guarded;
  }
  // Rows bound for UTF-8 are built in UTF-8, each text escaped as it is
  // converted, so the format's own ASCII never goes through the conversion.
  if (m_info.quoting != FieldQuoting::kCsvQuotes && cp932.size() < text_scan::ScanGroup::kWidth) {
    // Most texts of a row are short numbers and keys that need no escape
    // and no conversion. (A CSV field may need quotes for what it holds.)
    const ByteClasses& classes = ClassesOf(m_info.format);
    const auto plain = [&classes](char c) {
      const auto b = static_cast<unsigned char>(c);
      return b < 0x80 && classes[b] == kPlain;
    };
    if (std::all_of(cp932.begin(), cp932.end(), plain)) {
      out.append(cp932);
      return;
    }
  }
  if (!m_layout.cp932 && !IsAscii(cp932)) {
    AppendFieldAsUtf8(m_info.format, out, cp932);
    return;
  }
  // ASCII (numbers, keys) escapes to ASCII, which needs no conversion.
  AppendField(m_info.format, out, cp932, !m_layout.cp932);
}

void CRowPrinter::PutText(std::string_view cp932) {
  if (cp932.size() > kLongText) {
    PutLongText(cp932);
    return;
  }
  AppendText(m_row, cp932);
}

void CRowPrinter::PutLongText(std::string_view cp932) {
  // The spreadsheet guard goes before the text, inside its quotes. CSV
  // quotes the text or not as a whole; the guard never changes that, as it
  // stands before a character that is no space and is no byte that needs
  // quotes itself.
  const bool guard = m_layout.spreadsheetSafe && LooksLikeFormula(cp932);
  const bool quoted = m_info.quoting == FieldQuoting::kCsvQuotes && NeedsCsvQuotes<text_scan::ScanGroup>(cp932);
  if (quoted) m_row.push_back('"');
  if (guard) m_row.push_back('\'');
  FlushRow();
  // Each piece is escaped (and converted) as AppendText does a whole text;
  // pieces end between characters, so together they give the same bytes.
  const bool toUtf8 = !m_layout.cp932;
  for (std::size_t at = 0; at < cp932.size();) {
    const std::size_t end = cp932::PieceEnd(cp932, at, kLongText);
    const std::string_view piece = cp932.substr(at, end - at);
    at = end;
    m_piece.clear();
    const bool convert = toUtf8 && !IsAscii(piece);
    switch (m_info.quoting) {
      case FieldQuoting::kCsvQuotes:
        if (!quoted) {
          if (convert) {
            AppendCp932AsUtf8(m_piece, piece);
          } else {
            m_piece.append(piece);
          }
        } else if (convert) {
          AppendCp932AsUtf8Escaped(m_piece, piece, kCsvEscapes);
        } else {
          AppendQuotesDoubled(m_piece, piece);
        }
        break;
      case FieldQuoting::kBackslashEscapes:
      case FieldQuoting::kJsonString:
        if (convert) {
          AppendFieldAsUtf8(m_info.format, m_piece, piece);
        } else if (m_info.quoting == FieldQuoting::kBackslashEscapes) {
          AppendTsvField(m_piece, piece, toUtf8);
        } else {
          AppendJsonString(m_piece, piece, toUtf8);
        }
        break;
      case FieldQuoting::kNone:
        if (convert) {
          AppendCp932AsUtf8(m_piece, piece);
        } else {
          m_piece.append(piece);
        }
        break;
    }
    Emit(m_piece);
  }
  if (quoted) m_row.push_back('"');
}

void CRowPrinter::PutCached(EscapeCache& cache, std::string_view cp932) {
  if (cp932.size() > kLongText) {
    PutLongText(cp932);
    return;
  }
  if (cp932 != cache.in || cache.in.empty()) {
    cache.in.assign(cp932);
    cache.out.clear();
    AppendText(cache.out, cp932);
  }
  m_row += cache.out;
}

void CRowPrinter::Field(std::string_view cp932) {
  Separator();
  PutText(cp932);
}

void CRowPrinter::Number(int64_t value) {
  Separator();
  AppendDecimal(m_row, value);
}

void CRowPrinter::JsonField(std::string_view name, std::string_view cp932) {
  m_row += m_firstField ? "{\""sv : ",\""sv;
  m_firstField = false;
  m_row += name;
  m_row += "\":\""sv;
  PutText(cp932);
  m_row.push_back('"');
}

void CRowPrinter::Emit(std::string_view bytes) {
  if (m_layout.cp932) {
    m_out.Text(bytes);
  } else {
    m_out.Plain(bytes);
  }
}

void CRowPrinter::FlushRow() {
  Emit(m_row);
  m_row.clear();
}

void CRowPrinter::EndRow() {
  if (m_info.shape == RowShape::kJsonObject) m_row.push_back('}');
  m_row += m_layout.crlf ? "\r\n"sv : "\n"sv;
  Emit(m_row);
}

void CRowPrinter::Row(const RowText& row) {
  const bool continuation = row.number.empty();
  std::string_view number = row.number;
  if (continuation) {
    number = m_bNumbersHeld ? row.above : std::string_view(m_lastNumber);
  } else if (!m_bNumbersHeld) {
    m_lastNumber.assign(row.number);
  }
  m_row.clear();
  m_firstField = true;
  switch (m_info.shape) {
    case RowShape::kExportLine: ExportRow(row, number); return;
    case RowShape::kDelimited: DelimitedRow(row, number, continuation); break;
    case RowShape::kJsonObject: JsonRow(row, number, continuation); break;
  }
  EndRow();
}

void CRowPrinter::ExportRow(const RowText& row, std::string_view number) {
  if (m_layout.kinds) m_out.Plain(std::to_string(row.kind) + "\t");
  if (m_layout.normalized) {
    m_out.Text(row.written);
    m_out.Plain("\t");
  }
  ExportLine(number, row.name, row.data);
}

void CRowPrinter::ExportLine(std::string_view number, std::string_view name, std::string_view data) {
  if (number.size() + name.size() + data.size() <= kLongText) {
    m_line.clear();
    const auto add = [this](std::string_view part) { m_line += part; };
    if (data.empty() || m_out.Raw()) {
      CExportLineBuilder::ForEachPart(number, name, data, add);
      m_out.Line(m_line);
      return;
    }
    // Every number of a harvested line has that line as its data, so bound
    // for UTF-8 it is converted once and its bytes repeated. The data is the
    // last part, after a comma of its own, so the line converted in two
    // gives the bytes of the line converted whole.
    if (m_exportData.in != data) {
      m_exportData.in.assign(data);
      m_exportData.out.clear();
      AppendCp932AsUtf8(m_exportData.out, data);
      m_exportData.out.push_back('\n');
    }
    // The name is one of the dictionary's few, each converted once.
    CExportLineBuilder::ForEachPartBeforeData(number, name, true, [&](std::string_view part) {
      if (part.data() == name.data()) {
        m_out.Label(part);
      } else {
        m_out.Text(part);
      }
    });
    m_out.Plain(m_exportData.out);
    return;
  }
  // A long line goes out part by part. Its commas are characters of their
  // own, so each part converted alone gives the bytes of the line.
  CExportLineBuilder::ForEachPart(number, name, data, [this](std::string_view part) { m_out.Text(part); });
  m_out.Plain("\n");
}

void CRowPrinter::JsonRow(const RowText& row, std::string_view number, bool continuation) {
  JsonField("number", m_layout.normalized ? row.written : number);
  if (m_layout.normalized) JsonField("normalized", number);
  JsonField("name", row.name);
  m_row += ",\"data\":\""sv;
  PutCached(m_data, row.data);
  m_row += "\",\"kind\":"sv;
  AppendDecimal(m_row, row.kind);
  JsonField("key", row.key);
  m_row += continuation ? ",\"continuation\":true"sv : ",\"continuation\":false"sv;
  if (m_layout.harvest) {
    m_row += ",\"file\":\""sv;
    PutCached(m_file, row.file);
    m_row += "\",\"line\":"sv;
    AppendDecimal(m_row, row.line);
    m_row += ",\"field\":"sv;
    AppendDecimal(m_row, row.field);
  }
  Describe(number);
  JsonField("written", m_written.m_strWritten);
  JsonField("shape", ShapeName(m_written.m_nShape));
  if (m_layout.normalized) JsonField("extension", Extension(row.written));
}

void CRowPrinter::DelimitedRow(const RowText& row, std::string_view number, bool continuation) {
  Field(m_layout.normalized ? row.written : number);
  if (m_layout.normalized) Field(number);
  Field(row.name);
  Separator();
  PutCached(m_data, row.data);
  Number(row.kind);
  Field(row.key);
  Number(continuation ? 1 : 0);
  if (m_layout.harvest) {
    Separator();
    PutCached(m_file, row.file);
    Number(row.line);
    Number(row.field);
  }
  Describe(number);
  Field(m_written.m_strWritten);
  Field(ShapeName(m_written.m_nShape));
  if (m_layout.normalized) Field(Extension(row.written));
}

std::string_view CRowPrinter::Extension(std::string_view written) {
  // The normaliser's own reading of the number as written: the extension
  // it kept out of the digits.
  return WrittenExtension(written);
}

void CRowPrinter::Describe(std::string_view number) {
  // The digits the row was found by: the normalized ones where the layout
  // has them, so the number as written needs no second normalization.
  if (m_layout.forms == nullptr) {
    m_written.m_strWritten.clear();
    m_written.m_nShape = NumberShape::kNone;
    return;
  }
  m_written.m_strWritten.clear();
  m_written.m_nShape = m_layout.forms->Describe(number, &m_written.m_strWritten);
}

}  // namespace numora::cli
