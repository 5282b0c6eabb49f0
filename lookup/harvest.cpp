#include "harvest.h"

#include "cp932.h"
#include "export_lines.h"
#include "input_encoding.h"
#include "line_splitter.h"
#include "locked_file.h"
#include "number_forms.h"
#include "text_scan.h"

namespace numora {

void CHarvester::HarvestLine(std::string_view line) {
  ++m_nLines;
  // Each number's first row carries the whole line: the rows of one line keep
  // one copy of it, or a line of N numbers would be stored N times.
  const CSharedDataScope sharedLine(m_lookup.GetResultList(), line);
  // The fields are the text between the separating commas, in order, as
  // CCommaLine::GetField gives them. A comma byte swallowed by a lead byte
  // (invalid text) counts as a field there but separates nothing, so the
  // indices past the last real separator only give the last field again;
  // each field is looked up once. Looking it up once per stray byte would
  // only repeat its rows, and a long line of such bytes would exhaust memory
  // with copies of the line.
  std::size_t start = 0;
  int32_t index = 0;
  for (;; ++index) {
    const std::size_t comma = text_scan::NextSeparator(line, start);
    const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    HarvestField(line.substr(start, end - start), line, index);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

void CHarvester::HarvestField(std::string_view raw, std::string_view line, int32_t index) {
  const std::string_view field = text_scan::FieldText(raw, m_stripped);
  if (field.empty()) return;  // an empty field finds nothing
  LookUp(field, line, index);
}

void CHarvester::LookUp(std::string_view field, std::string_view line, int32_t index) {
  std::string_view looked = field;
  if (!m_options.normalize) {
    // A field that does not begin with a digit is skipped.
    if (!cp932::IsDigitByte(static_cast<unsigned char>(field.front()))) return;
  } else {
    if (!MayBeWrittenNumber(field) || !NormalizeNumber(field, m_digits)) return;
    looked = m_digits;
  }
  ++m_nNumbers;
  if (m_onField) m_onField(index, field, looked);
  m_lookup.PrefixLookup(looked, line);
}

int32_t HarvestLines(const CTextLines& lines, CNumberLookup& lookup, const CHarvestOptions& options) {
  CHarvester harvester(lookup, options);
  for (const std::string& line : lines.m_Lines) harvester.HarvestLine(line);
  return lines.GetCount();
}

namespace {

// A file's bytes go to the decoder and the line splitter in pieces of about
// this size, so that a large file can tell how far it has come.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// Where the piece that begins at `at` ends: just after the first LF at or
// beyond kPiece bytes, so that no line is cut and the splitter never copies
// one; or after kPiece bytes exactly where the bytes are UTF-16, which the
// decoder converts piece by piece (the first piece is cut at an LF byte,
// before the decoder has seen the mark).
std::size_t PieceEnd(std::string_view bytes, std::size_t at, bool utf16) {
  if (bytes.size() - at <= kPiece) return bytes.size();
  if (utf16) return at + kPiece;
  const std::size_t lineFeed = bytes.find('\n', at + kPiece - 1);
  return lineFeed == std::string_view::npos ? bytes.size() : lineFeed + 1;
}

// Harvests the lines of a file, one by one as they stand in its bytes: a
// file of nothing but line ends costs its bytes, not a string per line, and
// only UTF-16 or a converted UTF-8 line is copied. A file that cannot be
// read gives no lines.
void HarvestFile(const std::string& fileName, CHarvester& harvester, InputEncoding encoding,
                 const HarvestProgress& progress) {
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) return;
  CInputDecoder decoder(encoding);
  decoder.BeginSource();
  int64_t lineNumber = 0;
  CLineSplitter splitter([&](std::string_view line) { harvester.HarvestLine(decoder.Line(line, ++lineNumber)); });
  const std::string_view all(bytes);
  const auto total = static_cast<int64_t>(all.size());
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = PieceEnd(all, at, decoder.ReadingUtf16());
    if (!splitter.Feed(decoder.Bytes(all.substr(at, end - at)))) break;  // a Ctrl-Z ends the text
    at = end;
    if (progress && at < all.size()) progress(fileName, static_cast<int64_t>(at), total);
  }
  if (!splitter.Ended()) splitter.Feed(decoder.FinishBytes());
  splitter.Finish();
  decoder.EndSource();
  if (progress) progress(fileName, total, total);
}

}  // namespace

void OpenTextFile(const std::string& fileName, const CNumoraDoc& doc, CNumberLookup& lookup,
                  const CHarvestOptions& options, const HarvestProgress& progress) {
  // The rows held before the file is read are harvested after it, by their
  // export lines; rows never change once added, so each line is made just
  // before it is harvested instead of all of them at once.
  const int32_t held = doc.GetEntryCount();
  CHarvester harvester(lookup, options);
  HarvestFile(fileName, harvester, options.encoding, progress);
  CExportLineBuilder builder;
  std::string line;
  for (int32_t i = 0; i < held; ++i) {
    builder.Line(doc.GetEntryView(i), line);
    harvester.HarvestLine(line);
  }
}

void HarvestFiles(const std::vector<std::string>& fileNames, CNumberLookup& lookup, const CHarvestOptions& options,
                  const HarvestProgress& progress) {
  CHarvester harvester(lookup, options);
  for (const std::string& name : fileNames) HarvestFile(name, harvester, options.encoding, progress);
}

void PasteText(std::string_view text, CNumberLookup& lookup) {
  lookup.PrefixLookup(text.substr(0, cp932::LeadingDigitCount(text)));
}

}  // namespace numora
