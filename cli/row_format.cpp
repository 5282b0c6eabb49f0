#include "row_format.h"

#include "number_forms.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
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

// The bytes an escaper of `info` stops at: those it escapes and, when it
// walks the text by characters, the lead bytes.
constexpr ByteClasses EscapeClassesOf(const RowFormatInfo& info) {
  ByteClasses classes{};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (detail::WalksCharacters(info) && cp932::IsLeadByte(byte)) classes[b] = kLead;
    if (b < 0x80 && !detail::EscapeFormOf(info, byte).empty()) classes[b] = kEscaped;
  }
  return classes;
}

// The bytes that make a field of a quoting format quoted. None of them can
// be the second byte of a character (a static_assert below holds it).
constexpr ByteClasses QuotedClassesOf(const RowFormatInfo& info) {
  ByteClasses classes{};
  for (char c : info.quotedWhen) classes[static_cast<unsigned char>(c)] = kEscaped;
  return classes;
}

template <std::size_t... I>
constexpr auto EveryFormat(auto make, std::index_sequence<I...>) {
  return std::array{make(kRowFormats[I])...};
}
constexpr auto kFormatIndices = std::make_index_sequence<kRowFormats.size()>();

constexpr std::array<ByteClasses, kRowFormats.size()> kEscapeClasses =
    EveryFormat([](const RowFormatInfo& info) { return EscapeClassesOf(info); }, kFormatIndices);
constexpr std::array<ByteClasses, kRowFormats.size()> kQuotedClasses =
    EveryFormat([](const RowFormatInfo& info) { return QuotedClassesOf(info); }, kFormatIndices);

static_assert([] {
  for (const RowFormatInfo& info : kRowFormats) {
    for (char c : info.quotedWhen) {
      if (cp932::IsTrailByte(static_cast<unsigned char>(c))) return false;
    }
  }
  return true;
}(), "a byte that makes a field quoted can be the second byte of a character");

// Bytes that need a look, a group at a time: the escaped ones, and the
// non-ASCII ones where the escaper walks by characters. NoGroup makes the
// escapers take every byte one at a time, the plain form the test holds
// them to.
struct NoGroup {};

template <std::size_t I>
uint32_t EscapeMarks(const text_scan::ScanGroup& g) {
  constexpr const RowFormatInfo& info = kRowFormats[I];
  uint32_t marks = 0;
  if constexpr (detail::WalksCharacters(info)) marks |= g.NonAscii();
  if constexpr (!info.controlEscape.empty()) marks |= g.Below(0x20) | g.Match('\x7F');
  for (const ByteEscape& e : info.escapes) {
    if (!e.form.empty()) marks |= g.Match(e.byte);
  }
  return marks;
}
template <std::size_t I>
uint32_t QuotedMarks(const text_scan::ScanGroup& g) {
  uint32_t marks = 0;
  for (const char c : kRowFormats[I].quotedWhen) marks |= g.Match(c);
  return marks;
}
constexpr std::size_t IndexOf(RowFormat format) { return static_cast<std::size_t>(format); }

template <class Group, class Marks>
std::size_t SkipPlain(std::string_view text, std::size_t from, Marks marks) {
  if constexpr (std::is_same_v<Group, NoGroup>) {
    return from;
  } else {
    return text_scan::SkipUnmarked<Group>(text, from, marks);
  }
}

// Calls `f` with the index of `format` in kRowFormats as a constant, so that
// each format's escaper is made for it, its marks known when compiled.
template <typename F, std::size_t... I>
void ForFormat(RowFormat format, F&& f, std::index_sequence<I...>) {
  const std::size_t index = static_cast<std::size_t>(format);
  static_cast<void>(((index == I ? (f(std::integral_constant<std::size_t, I>()), true) : false) || ...));
}
template <typename F>
void ForFormat(RowFormat format, F&& f) {
  ForFormat(format, std::forward<F>(f), kFormatIndices);
}

// The form of an escaped byte, as the format writes it.
void AppendEscape(std::string& out, const RowFormatInfo& info, unsigned char b) {
  const std::string_view form = detail::EscapeFormOf(info, b);
  out += form;
  if (form.data() == info.controlEscape.data()) AppendHexByte(out, b);
}

// Appends `text` with each byte the format escapes in its escaped form. A
// lead byte with a byte of the trail range after it is one character, as
// the conversion to UTF-8 reads it, so an escape never lands inside one; a
// stray lead byte becomes what the format's `strayLead` says. Plain runs
// are copied whole.
template <class Group, std::size_t I>
void AppendEscapedOf(std::string& out, std::string_view text, bool forUtf8) {
  constexpr const RowFormatInfo& info = kRowFormats[I];
  const ByteClasses& classes = kEscapeClasses[I];
  const auto marks = [](const text_scan::ScanGroup& g) { return EscapeMarks<I>(g); };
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
      if (info.strayLead == StrayLeadByte::kKept || (!forUtf8 && info.strayLead == StrayLeadByte::kNoCharacter)) {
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
      AppendEscape(out, info, b);
    }
    run = ++i;
  }
  out.append(text.data() + run, n - run);
}

template <class Group>
void AppendEscaped(std::string& out, std::string_view text, bool forUtf8, const RowFormatInfo& info) {
  ForFormat(info.format, [&](auto i) { AppendEscapedOf<Group, decltype(i)::value>(out, text, forUtf8); });
}

bool HasEscapes(const RowFormatInfo& info) { return info.escapes[0].form.size() > 0 || !info.controlEscape.empty(); }

template <class Group, std::size_t I>
bool NeedsQuotesOf(std::string_view text) {
  if constexpr (kRowFormats[I].quote == '\0') {
    return false;
  } else {
    if (text.empty()) return false;
    if (text.front() == ' ' || text.back() == ' ') return true;
    const ByteClasses& quoted = kQuotedClasses[I];
    const auto marks = [](const text_scan::ScanGroup& g) { return QuotedMarks<I>(g); };
    for (std::size_t i = SkipPlain<Group>(text, 0, marks); i < text.size(); ++i) {
      if (quoted[static_cast<unsigned char>(text[i])] != kPlain) return true;
    }
    return false;
  }
}

template <class Group>
bool NeedsQuotes(const RowFormatInfo& info, std::string_view text) {
  if (info.quote == '\0') return false;
  bool needs = false;
  ForFormat(info.format, [&](auto i) { needs = NeedsQuotesOf<Group, decltype(i)::value>(text); });
  return needs;
}

// A field in the stored bytes: quoted when the format quotes it, escaped.
template <class Group>
void AppendFieldOf(const RowFormatInfo& info, std::string& out, std::string_view cp932, bool forUtf8) {
  if (info.quote != '\0') {
    // Unquoted, a field holds no byte the format escapes.
    if (!NeedsQuotes<Group>(info, cp932)) {
      out.append(cp932);
      return;
    }
    out.push_back(info.quote);
    AppendEscaped<Group>(out, cp932, forUtf8, info);
    out.push_back(info.quote);
    return;
  }
  if (!HasEscapes(info)) {
    out.append(cp932);
    return;
  }
  AppendEscaped<Group>(out, cp932, forUtf8, info);
}

// Each format's escapes made while converting to UTF-8, for the
// conversion's single pass.
const std::vector<CAsciiEscapes>& Utf8Escapes() {
  static const std::vector<CAsciiEscapes> escapes = [] {
    std::vector<CAsciiEscapes> all;
    for (const RowFormatInfo& info : kRowFormats) {
      all.emplace_back([&info](unsigned char c) {
        std::string form;
        if (!detail::EscapeFormOf(info, c).empty()) AppendEscape(form, info, c);
        return form;
      });
    }
    return all;
  }();
  return escapes;
}

// The escaped inside of a field converted to UTF-8, without its quotes.
void AppendEscapedAsUtf8(const RowFormatInfo& info, std::string& out, std::string_view cp932) {
  if (!HasEscapes(info)) {
    AppendCp932AsUtf8(out, cp932);
    return;
  }
  AppendCp932AsUtf8Escaped(out, cp932, Utf8Escapes()[IndexOf(info.format)]);
}

void AppendDecimal(std::string& out, int64_t value) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<std::size_t>(r.ptr - digits));
}

}  // namespace

namespace {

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

void AppendCsvField(std::string& out, std::string_view cp932, bool forUtf8) {
  AppendField(RowFormat::kCsv, out, cp932, forUtf8);
}

void AppendTsvField(std::string& out, std::string_view cp932, bool forUtf8) {
  AppendField(RowFormat::kTsv, out, cp932, forUtf8);
}

void AppendJsonString(std::string& out, std::string_view cp932, bool forUtf8) {
  AppendField(RowFormat::kJsonl, out, cp932, forUtf8);
}

void AppendField(RowFormat format, std::string& out, std::string_view cp932, bool forUtf8) {
  AppendFieldOf<text_scan::ScanGroup>(FormatInfo(format), out, cp932, forUtf8);
}

void AppendFieldAsUtf8(RowFormat format, std::string& out, std::string_view cp932) {
  const RowFormatInfo& info = FormatInfo(format);
  if (info.quote != '\0') {
    if (!NeedsQuotes<text_scan::ScanGroup>(info, cp932)) {
      AppendCp932AsUtf8(out, cp932);
      return;
    }
    out.push_back(info.quote);
    AppendEscapedAsUtf8(info, out, cp932);
    out.push_back(info.quote);
    return;
  }
  AppendEscapedAsUtf8(info, out, cp932);
}

void AppendFieldBytewise(RowFormat format, std::string& out, std::string_view cp932, bool forUtf8) {
  AppendFieldOf<NoGroup>(FormatInfo(format), out, cp932, forUtf8);
}

void CRowPrinter::Header() {
  if (!m_layout.header) return;
  // The columns' names, in the order and number a row has them.
  BeginRow();
  FieldsRowOf<RowShape::kDelimited, true>(RowText(), {}, false);
  EndRow();
  if (m_info.headerRule.empty()) return;
  const std::size_t columns = m_nFields;
  BeginRow();
  for (std::size_t i = 0; i < columns; ++i) {
    Separator();
    m_row += m_info.headerRule;
  }
  EndRow();
}

void CRowPrinter::BeginRow() {
  m_row.clear();
  m_row += m_info.rowOpening;
  m_firstField = true;
  m_nFields = 0;
}

inline void CRowPrinter::Separator() {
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
  if (m_info.quote == '\0' && cp932.size() < text_scan::ScanGroup::kWidth) {
    // Most texts of a row are short numbers and keys that need no escape
    // and no conversion. (A field of a quoting format may need quotes for
    // what it holds.)
    const ByteClasses& classes = kEscapeClasses[IndexOf(m_info.format)];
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
  // The spreadsheet guard goes before the text, inside its quotes. A
  // quoting format quotes the text or not as a whole; the guard never
  // changes that, as it stands before a character that is no space and is
  // no byte that needs quotes itself.
  const bool guard = m_layout.spreadsheetSafe && LooksLikeFormula(cp932);
  const bool quoted = NeedsQuotes<text_scan::ScanGroup>(m_info, cp932);
  if (quoted) m_row.push_back(m_info.quote);
  if (guard) m_row.push_back('\'');
  FlushRow();
  // An unquoted field of a quoting format holds nothing it escapes.
  const bool escaped = m_info.quote == '\0' ? HasEscapes(m_info) : quoted;
  // Each piece is escaped (and converted) as AppendText does a whole text;
  // pieces end between characters, so together they give the same bytes.
  const bool toUtf8 = !m_layout.cp932;
  for (std::size_t at = 0; at < cp932.size();) {
    const std::size_t end = cp932::PieceEnd(cp932, at, kLongText);
    const std::string_view piece = cp932.substr(at, end - at);
    at = end;
    m_piece.clear();
    const bool convert = toUtf8 && !IsAscii(piece);
    if (!escaped) {
      if (convert) {
        AppendCp932AsUtf8(m_piece, piece);
      } else {
        m_piece.append(piece);
      }
    } else if (convert) {
      AppendEscapedAsUtf8(m_info, m_piece, piece);
    } else {
      AppendEscaped<text_scan::ScanGroup>(m_piece, piece, toUtf8, m_info);
    }
    Emit(m_piece);
  }
  if (quoted) m_row.push_back(m_info.quote);
}

CRowPrinter::EscapeCache& CRowPrinter::NameCache(std::string_view name) {
  if (!m_names) m_names = std::make_unique<EscapeCache[]>(kNameSlots);
  return m_names[TextSlot(name, kNameSlots)];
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

namespace {

// The columns of a row of fields, by name; a text column's value is quoted
// in the rows of named members.
struct ColumnInfo {
  std::string_view name;
  bool text;
};
constexpr ColumnInfo kColumnInfo[] = {
    {"number", true}, {"normalized", true}, {"name", true},      {"data", true},    {"kind", false},
    {"key", true},    {"continuation", false}, {"file", true},   {"line", false},   {"field", false},
    {"written", true}, {"shape", true},     {"extension", true},
};

// What stands before a named member's value: the separator after another
// member, the name, and the quote of a text. Made when compiled, so that
// each is a copy of known length: rows are many and their fields short.
struct FieldHead {
  std::array<char, 24> bytes{};
  std::size_t size = 0;
};
constexpr FieldHead MakeHead(std::size_t column, bool afterAnother) {
  FieldHead head;
  if (afterAnother) head.bytes[head.size++] = ',';
  head.bytes[head.size++] = '"';
  for (char c : kColumnInfo[column].name) head.bytes[head.size++] = c;
  head.bytes[head.size++] = '"';
  head.bytes[head.size++] = ':';
  if (kColumnInfo[column].text) head.bytes[head.size++] = '"';
  return head;
}
template <std::size_t C, bool AfterAnother>
inline constexpr FieldHead kFieldHead = MakeHead(C, AfterAnother);

// Named members are JSON's, joined by its comma.
static_assert([] {
  for (const RowFormatInfo& info : kRowFormats) {
    if (info.shape == RowShape::kJsonObject && info.separator != ',') return false;
  }
  return true;
}(), "a format of named members separates them by other than a comma");

}  // namespace

template <CRowPrinter::Column C, RowShape S>
inline void CRowPrinter::BeginField() {
  if constexpr (S != RowShape::kJsonObject) {
    Separator();
  } else if (m_firstField) {
    m_firstField = false;
    m_row.append(kFieldHead<C, false>.bytes.data(), kFieldHead<C, false>.size);
  } else {
    m_row.append(kFieldHead<C, true>.bytes.data(), kFieldHead<C, true>.size);
  }
}

template <CRowPrinter::Column C>
inline void CRowPrinter::Name() {
  static_assert(std::size(kColumnInfo) == kColumnCount, "every column has its name");
  Separator();
  ++m_nFields;
  PutText(kColumnInfo[C].name);
}

template <CRowPrinter::Column C, RowShape S, bool Names>
inline void CRowPrinter::Text(std::string_view cp932) {
  if constexpr (Names) {
    Name<C>();
  } else {
    BeginField<C, S>();
    PutText(cp932);
    if constexpr (S == RowShape::kJsonObject) m_row += "\""sv;
  }
}

template <CRowPrinter::Column C, RowShape S, bool Names>
inline void CRowPrinter::CachedText(EscapeCache& cache, std::string_view cp932) {
  if constexpr (Names) {
    Name<C>();
  } else {
    BeginField<C, S>();
    PutCached(cache, cp932);
    if constexpr (S == RowShape::kJsonObject) m_row += "\""sv;
  }
}

template <CRowPrinter::Column C, RowShape S, bool Names>
inline void CRowPrinter::Integer(int64_t value) {
  if constexpr (Names) {
    Name<C>();
  } else {
    BeginField<C, S>();
    AppendDecimal(m_row, value);
  }
}

template <CRowPrinter::Column C, RowShape S, bool Names>
inline void CRowPrinter::Flag(bool value) {
  if constexpr (Names) {
    Name<C>();
  } else {
    BeginField<C, S>();
    if constexpr (S == RowShape::kJsonObject) {
      m_row += value ? "true"sv : "false"sv;
    } else {
      m_row += value ? "1"sv : "0"sv;
    }
  }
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
  m_row += m_info.rowClosing;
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
  if (m_info.shape == RowShape::kExportLine) {
    ExportRow(row, number);
    return;
  }
  BeginRow();
  FieldsRow(row, number, continuation);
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
    // The name is one of the dictionary's few, each converted once; the
    // number is text; the rest, the builder's separators, ASCII of its own.
    CExportLineBuilder::ForEachPartBeforeData(number, name, true, [&](std::string_view part) {
      if (part.data() == name.data()) {
        m_out.Label(part);
      } else if (part.data() == number.data()) {
        m_out.Text(part);
      } else {
        m_out.Plain(part);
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

void CRowPrinter::FieldsRow(const RowText& row, std::string_view number, bool continuation) {
  if (m_info.shape == RowShape::kJsonObject) {
    FieldsRowOf<RowShape::kJsonObject, false>(row, number, continuation);
  } else {
    FieldsRowOf<RowShape::kDelimited, false>(row, number, continuation);
  }
}

template <RowShape S, bool Names>
void CRowPrinter::FieldsRowOf(const RowText& row, std::string_view number, bool continuation) {
  Text<kNumberColumn, S, Names>(m_layout.normalized ? row.written : number);
  if (m_layout.normalized) Text<kNormalizedColumn, S, Names>(number);
  CachedText<kNameColumn, S, Names>(NameCache(row.name), row.name);
  CachedText<kDataColumn, S, Names>(m_data, row.data);
  Integer<kKindColumn, S, Names>(row.kind);
  Text<kKeyColumn, S, Names>(row.key);
  Flag<kContinuationColumn, S, Names>(continuation);
  if (m_layout.harvest && m_info.harvestPlace) {
    CachedText<kFileColumn, S, Names>(m_file, row.file);
    Integer<kLineColumn, S, Names>(row.line);
    Integer<kFieldColumn, S, Names>(row.field);
  }
  if constexpr (!Names) Describe(number);
  Text<kWrittenColumn, S, Names>(m_written.m_strWritten);
  Text<kShapeColumn, S, Names>(ShapeName(m_written.m_nShape));
  if (m_layout.normalized) Text<kExtensionColumn, S, Names>(Extension(row.written));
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
