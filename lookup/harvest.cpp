#include "harvest.h"

#include "cp932.h"
#include "export_lines.h"
#include "harvest_engine.h"
#include "input_encoding.h"
#include "locked_file.h"
#include "number_forms.h"
#include "text_scan.h"
#include "text_reader.h"

namespace numora {

inline void CHarvester::HarvestField(std::string_view raw, std::string_view line, int32_t index) {
  const std::string_view field = text_scan::FieldText(raw, m_stripped);
  if (field.empty()) return;  // an empty field finds nothing
  // A field that does not begin with a digit is skipped: most fields, so
  // they are turned away here, before the call.
  if (!m_options.normalize && !cp932::IsDigitByte(static_cast<unsigned char>(field.front()))) return;
  LookUp(field, line, index);
}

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
  // All separators come from one pass over the line.
  std::size_t start = 0;
  int32_t index = 0;
  text_scan::ForEachSeparator(line, [&](std::size_t comma) {
    HarvestField(line.substr(start, comma - start), line, index++);
    start = comma + 1;
  });
  HarvestField(line.substr(start), line, index);
}

void CHarvester::LookUp(std::string_view field, std::string_view line, int32_t index) {
  std::string_view looked = field;
  if (m_options.normalize) {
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

// The window's lane: lines harvested straight into the lookup's result list,
// on the reading thread (the list belongs to it).
class CListLane : public CHarvestLane {
 public:
  explicit CListLane(CHarvester& harvester) : m_harvester(harvester) {}
  void BeginSource(const std::string&) override {}
  void Line(std::string_view cp932, int64_t) override { m_harvester.HarvestLine(cp932); }
  void EndBatch(std::string&) override {}

 private:
  CHarvester& m_harvester;
};

// Harvests the files people bring, each read in pieces by the harvest
// engine. Progress is the bytes read against the size the file states. A
// file that cannot be opened (missing, locked, not a regular file) gives no
// lines; a read that fails part-way ends the file there.
class CFileHarvest {
 public:
  CFileHarvest(CHarvester& harvester, InputEncoding encoding)
      : m_decoder(encoding),
        m_engine(
            m_decoder, [&harvester](const LaneSpill&) { return std::make_unique<CListLane>(harvester); },
            [](std::string_view) {}, OnThisThread()) {}

  void File(const std::string& fileName, const HarvestProgress& progress) {
    CLockedFile file;
    if (!file.Open(fileName, CLockedFile::Mode::kRead)) return;
    const int64_t total = file.StatedSize();
    int64_t done = 0;
    m_decoder.BeginSource();
    m_engine.Read(fileName, file.Descriptor(), [&](std::size_t bytes) {
      done += static_cast<int64_t>(bytes);
      if (progress && done < total) progress(fileName, done, total);
    });
    m_decoder.EndSource();
    if (progress) progress(fileName, total, total);
  }

 private:
  static HarvestEngineSettings OnThisThread() {
    HarvestEngineSettings settings;
    settings.threads = 1;
    return settings;
  }

  CInputDecoder m_decoder;
  CHarvestEngine m_engine;
};

}  // namespace

void OpenTextFile(const std::string& fileName, const CNumoraDoc& doc, CNumberLookup& lookup,
                  const CHarvestOptions& options, const HarvestProgress& progress) {
  // The rows held before the file is read are harvested after it, by their
  // export lines; rows never change once added, so each line is made just
  // before it is harvested instead of all of them at once.
  const int32_t held = doc.GetEntryCount();
  CHarvester harvester(lookup, options);
  CFileHarvest(harvester, options.encoding).File(fileName, progress);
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
  CFileHarvest files(harvester, options.encoding);
  for (const std::string& name : fileNames) files.File(name, progress);
}

void PasteText(std::string_view text, CNumberLookup& lookup) {
  lookup.PrefixLookup(text.substr(0, cp932::LeadingDigitCount(text)));
}

}  // namespace numora
