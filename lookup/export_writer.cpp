#include "export_writer.h"

#include "export_lines.h"

namespace numora {

namespace {

constexpr std::size_t kPieceBytes = 64 << 10;

}  // namespace

bool WriteStoredForm(const CNumoraDoc& doc, const ExportSink& sink) {
  // Lines are gathered into a small line list and written in its stored
  // form, so the form has one maker whether the list is saved whole or in
  // pieces.
  CExportLineBuilder builder;
  CTextLines piece;
  std::size_t pieceBytes = 0;
  std::string line;
  for (int32_t i = 0; i < doc.GetEntryCount(); ++i) {
    builder.Line(doc.GetEntryView(i), line);
    pieceBytes += line.size() + 1;
    piece.AddLine(line);
    if (pieceBytes < kPieceBytes) continue;
    if (!sink(StoredForm(piece))) return false;
    piece.m_Lines.clear();
    pieceBytes = 0;
  }
  return piece.GetCount() == 0 || sink(StoredForm(piece));
}

bool WriteStoredForm(const CNumoraDoc& doc, std::FILE* stream) {
  return WriteStoredForm(doc, [stream](std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  });
}

bool BuildClipboardForm(const CNumoraDoc& doc, std::string& block, std::size_t limit) {
  const auto eachLine = [&doc](const std::function<bool(std::string_view)>& take) {
    CExportLineBuilder builder;
    std::string line;
    for (int32_t i = 0; i < doc.GetEntryCount(); ++i) {
      builder.Line(doc.GetEntryView(i), line);
      if (!take(line)) return;
    }
  };
  return BuildClipboardFormOf(eachLine, limit, block);
}

}  // namespace numora
