#include "text_reader.h"

#include <cerrno>

#include "locked_file.h"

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

void CTextReader::Finish() {
  if (!m_splitter.Ended()) m_splitter.Feed(m_decoder.FinishBytes());
  m_splitter.Finish();
}

}  // namespace numora
