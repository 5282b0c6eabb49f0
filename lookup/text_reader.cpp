/*
 * Read takes pieces from a descriptor through the decoder into the splitter, whose callbacks hand
 * out single lines or whole runs. Both routes advance the same line counter, so the numbering
 * carries on when one gives way to the other. Finish comes last, because an unended line is held
 * until then.
 */
#include "text_reader.h"

#include <algorithm>
#include <cerrno>

#include "locked_file.h"
#include "text_scan.h"

namespace numora {

CTextReader::CTextReader(CInputDecoder& decoder, LineSink sink)
    : m_decoder(decoder),
      m_sink(std::move(sink)),
      m_splitter([this](std::string_view line) { m_sink(line, ++m_nLines); }) {}

ReadEnd CTextReader::Read(int fd) {
  if (m_piece.empty()) m_piece.assign(kPiece, '\0');
  for (;;) {
    const ssize_t got = ReadRetrying(fd, m_piece.data(), m_piece.size());
    if (got < 0) return ReadEnd{ReadEnd::How::kReadError, errno};
    if (got == 0) return ReadEnd{};
    const auto size = static_cast<std::size_t>(got);
    m_nBytes += got;
    if (!m_splitter.Feed(m_decoder.Bytes(std::string_view(m_piece.data(), size)))) {
      return ReadEnd{ReadEnd::How::kCtrlZ, 0};
    }
    if (m_onPiece) m_onPiece(size);
  }
}

void CTextReader::SetRunSink(RunSink runs, std::size_t most) {
  m_runSink = std::move(runs);
  m_nMostRun = std::max<std::size_t>(most, 1);
  if (!m_runSink) {
    m_splitter.SetRunSink(nullptr);
    return;
  }
  m_splitter.SetRunSink([this](std::string_view lines) { Runs(lines); });
}

void CTextReader::Runs(std::string_view lines) {
  while (!lines.empty()) {
    std::size_t size = lines.size();
    if (size > m_nMostRun) {
      // Cuts after the last line that ends within the limit: with a limit of 8, "abcd\nefgh\nij\n"
      // goes out as "abcd\n", numbered 1, then the other 8 bytes, numbered 2.
      size = text_scan::EndOfEndedLines(lines.substr(0, m_nMostRun));
      if (size == 0) size = text_scan::FirstLineFeed(lines) + 1;  // one line longer than a run
    }
    const std::string_view run = lines.substr(0, size);
    const int64_t first = m_nLines + 1;
    m_nLines += static_cast<int64_t>(text_scan::CountLines(run));
    m_runSink(run, first);
    lines.remove_prefix(size);
  }
}

void CTextReader::Finish() {
  // After a Ctrl-Z, bytes the decoder still holds are not part of the text.
  if (!m_splitter.Ended()) m_splitter.Feed(m_decoder.FinishBytes());
  m_splitter.Finish();
}

}  // namespace numora
