#include "row_format.h"

#include <charconv>

#include "cp932.h"

namespace numora::cli {

namespace {

bool IsPairAt(std::string_view text, std::size_t i) {
  if (!cp932::IsLeadByte(static_cast<unsigned char>(text[i])) || i + 1 >= text.size()) return false;
  const auto t = static_cast<unsigned char>(text[i + 1]);
  return (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC);
}

// Copies the character at `i` when it is a pair, or a stray lead byte (as
// 0xFF for UTF-8), and advances `i` past it; false for any other byte.
bool CopyCharacter(std::string& out, std::string_view text, std::size_t& i, bool forUtf8) {
  if (IsPairAt(text, i)) {
    out.append(text.substr(i, 2));
    i += 2;
    return true;
  }
  if (cp932::IsLeadByte(static_cast<unsigned char>(text[i]))) {
    out.push_back(forUtf8 ? '\xFF' : text[i]);
    ++i;
    return true;
  }
  return false;
}

bool NeedsCsvQuotes(std::string_view text) {
  if (text.empty()) return false;
  if (text.front() == ' ' || text.back() == ' ') return true;
  // None of these bytes can be the second byte of a character.
  return text.find_first_of("\",\r\n") != std::string_view::npos;
}

const char* const kColumns[] = {"number", "normalized", "name", "data", "kind", "key", "continuation",
                                "file",   "line",       "field"};

}  // namespace

OptionSpec RowFormatOptions(OptionSpec own) {
  own.flags.insert({"--kinds", "--header", "--crlf"});
  own.valued.insert("--format");
  return own;
}

RowLayout RowLayoutFromArgs(const Args& args, bool normalized, bool harvest) {
  RowLayout layout;
  const std::string format = args.Value("--format", "export");
  if (format == "export") {
    layout.format = RowFormat::kExport;
  } else if (format == "csv") {
    layout.format = RowFormat::kCsv;
  } else if (format == "tsv") {
    layout.format = RowFormat::kTsv;
  } else if (format == "jsonl") {
    layout.format = RowFormat::kJsonl;
  } else {
    throw UsageError("--format must be export, csv, tsv or jsonl, not '" + format + "'");
  }
  layout.header = args.Has("--header");
  layout.crlf = args.Has("--crlf");
  layout.cp932 = args.Has("--cp932");
  layout.kinds = args.Has("--kinds");
  layout.normalized = normalized;
  layout.harvest = harvest;
  if (layout.format == RowFormat::kJsonl && layout.cp932) {
    throw UsageError("--format jsonl cannot be combined with --cp932: JSON text is UTF-8");
  }
  if (layout.header && layout.format != RowFormat::kCsv && layout.format != RowFormat::kTsv) {
    throw UsageError("--header goes with --format csv or tsv");
  }
  if (layout.crlf && layout.format == RowFormat::kExport) {
    throw UsageError("--crlf goes with --format csv, tsv or jsonl");
  }
  return layout;
}

void AppendCsvField(std::string& out, std::string_view cp932, bool forUtf8) {
  const bool quoted = NeedsCsvQuotes(cp932);
  if (quoted) out.push_back('"');
  for (std::size_t i = 0; i < cp932.size();) {
    if (CopyCharacter(out, cp932, i, forUtf8)) continue;
    if (cp932[i] == '"') out.push_back('"');
    out.push_back(cp932[i++]);
  }
  if (quoted) out.push_back('"');
}

void AppendTsvField(std::string& out, std::string_view cp932, bool forUtf8) {
  for (std::size_t i = 0; i < cp932.size();) {
    if (CopyCharacter(out, cp932, i, forUtf8)) continue;
    switch (cp932[i++]) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(cp932[i - 1]);
    }
  }
}

void AppendJsonString(std::string& out, std::string_view cp932, bool forUtf8) {
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < cp932.size();) {
    if (CopyCharacter(out, cp932, i, forUtf8)) continue;
    const auto c = static_cast<unsigned char>(cp932[i++]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
}

void CRowPrinter::Header() {
  if (!m_layout.header) return;
  m_row.clear();
  m_firstField = true;
  for (const char* column : kColumns) {
    const std::string_view name = column;
    if (name == "normalized" && !m_layout.normalized) continue;
    if ((name == "file" || name == "line" || name == "field") && !m_layout.harvest) continue;
    Field(name);
  }
  EndRow();
}

void CRowPrinter::Separator() {
  if (!m_firstField) m_row.push_back(m_layout.format == RowFormat::kTsv ? '\t' : ',');
  m_firstField = false;
}

void CRowPrinter::Field(std::string_view cp932) {
  Separator();
  if (m_layout.format == RowFormat::kTsv) {
    AppendTsvField(m_row, cp932, !m_layout.cp932);
  } else {
    AppendCsvField(m_row, cp932, !m_layout.cp932);
  }
}

void CRowPrinter::Number(int64_t value) {
  Separator();
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  m_row.append(digits, r.ptr);
}

void CRowPrinter::JsonField(const char* name, std::string_view cp932) {
  m_row += m_firstField ? "{\"" : ",\"";
  m_firstField = false;
  m_row += name;
  m_row += "\":\"";
  AppendJsonString(m_row, cp932, true);
  m_row.push_back('"');
}

void CRowPrinter::EndRow() {
  if (m_layout.format == RowFormat::kJsonl) m_row.push_back('}');
  m_row += m_layout.crlf ? "\r\n" : "\n";
  m_out.Text(m_row);
}

void CRowPrinter::Row(const RowText& row) {
  const bool continuation = row.number.empty();
  if (m_layout.format == RowFormat::kExport) {
    m_builder.Line(row.number, row.name, row.data, m_line);
    if (m_layout.kinds) m_out.Plain(std::to_string(row.kind) + "\t");
    if (m_layout.normalized) {
      m_out.Text(row.written);
      m_out.Plain("\t");
    }
    m_out.Line(m_line);
    return;
  }
  if (!continuation) m_lastNumber.assign(row.number);
  const std::string_view number = m_lastNumber;
  m_row.clear();
  m_firstField = true;
  if (m_layout.format == RowFormat::kJsonl) {
    JsonField("number", m_layout.normalized ? row.written : number);
    if (m_layout.normalized) JsonField("normalized", number);
    JsonField("name", row.name);
    JsonField("data", row.data);
    m_row += ",\"kind\":" + std::to_string(row.kind);
    JsonField("key", row.key);
    m_row += continuation ? ",\"continuation\":true" : ",\"continuation\":false";
    if (m_layout.harvest) {
      JsonField("file", row.file);
      m_row += ",\"line\":" + std::to_string(row.line) + ",\"field\":" + std::to_string(row.field);
    }
    EndRow();
    return;
  }
  Field(m_layout.normalized ? row.written : number);
  if (m_layout.normalized) Field(number);
  Field(row.name);
  Field(row.data);
  Number(row.kind);
  Field(row.key);
  Number(continuation ? 1 : 0);
  if (m_layout.harvest) {
    Field(row.file);
    Number(row.line);
    Number(row.field);
  }
  EndRow();
}

}  // namespace numora::cli
