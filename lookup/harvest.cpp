#include "harvest.h"

#include "cp932.h"
#include "export_lines.h"
#include "input_encoding.h"
#include "locked_file.h"
#include "number_forms.h"
#include "text_scan.h"
#include "text_reader.h"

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

// Harvests the lines of a file as its pieces are read (CTextReader): only
// the piece, the unfinished line and a converted line are held at a time.
// Progress is the bytes read against the size the file states. A file that
// cannot be opened (missing, locked, not a regular file) gives no lines; a
// read that fails part-way ends the file there.
void HarvestFile(const std::string& fileName, CHarvester& harvester, InputEncoding encoding,
                 const HarvestProgress& progress) {
  CLockedFile file;
  if (!file.Open(fileName, CLockedFile::Mode::kRead)) return;
  const int64_t total = file.StatedSize();
  CInputDecoder decoder(encoding);
  decoder.BeginSource();
  CTextReader reader(decoder, [&](std::string_view line, int64_t lineNumber) {
    harvester.HarvestLine(decoder.Line(line, lineNumber));
  });
  int64_t done = 0;
  if (progress) {
    reader.SetPieceHandler([&](std::size_t bytes) {
      done += static_cast<int64_t>(bytes);
      if (done < total) progress(fileName, done, total);
    });
  }
  reader.Read(file.Descriptor());  // a failed read ends the file quietly
  reader.Finish();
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
