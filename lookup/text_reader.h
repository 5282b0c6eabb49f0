// Text read from a descriptor in pieces, for every reader of the files
// people bring (numora-cli harvest and format, the window's Open and drop):
// each piece made ready by the input decoder (byte-order mark, UTF-16),
// cut into lines by CLineSplitter and every line handed on with its number.
// Only a piece and the unfinished line are held, whatever the size of the
// input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "input_encoding.h"
#include "line_splitter.h"

namespace numora {

// How the reading of a text ended.
struct ReadEnd {
  enum class How { kEnd, kCtrlZ, kReadError };
  How how = How::kEnd;
  int error = 0;  // the errno of a failed read
};

class CTextReader {
 public:
  // A line as the splitter gives it (not yet through CInputDecoder::Line,
  // which the caller applies or not), and its number, counted from 1. The
  // view lives until the sink returns.
  using LineSink = std::function<void(std::string_view line, int64_t lineNumber)>;
  // The size of each piece read, after its lines have been handed on (not
  // for the piece a Ctrl-Z ends).
  using PieceHandler = std::function<void(std::size_t bytes)>;

  // The decoder is the caller's: it begins and ends the source around the
  // reading, and may report lines as they pass.
  CTextReader(CInputDecoder& decoder, LineSink sink);
  CTextReader(const CTextReader&) = delete;  // the splitter's sink names this object
  CTextReader& operator=(const CTextReader&) = delete;

  void SetPieceHandler(PieceHandler handler) { m_onPiece = std::move(handler); }

  // Whole lines as the splitter gives them in one view (each with its line
  // end, not yet through CInputDecoder::Line), and the number of the first.
  using RunSink = std::function<void(std::string_view lines, int64_t firstNumber)>;
  // From the next piece on, the lines go to `runs` in runs of at most
  // `most` bytes (a longer line: a run of its own) instead of to the line
  // sink one by one, but for a line that began in an earlier piece. For a
  // caller that hands lines on in bulk and has nothing to do to each line
  // on the way; counting the lines of a run costs a fraction of going
  // through them.
  void SetRunSink(RunSink runs, std::size_t most);

  // Reads `fd` until its end, a Ctrl-Z (which ends the text) or a failed
  // read. The last line, when it has no line end, waits for Finish: a
  // caller that gives up after a failed read never hears it.
  // std::bad_alloc as CLineSplitter::Feed.
  ReadEnd Read(int fd);
  // The end of the text: the bytes the decoder held back, then the last
  // line if it had no line end. Call once, after Read.
  void Finish();

  int64_t GetLineCount() const { return m_nLines; }
  // Every byte read, a piece a Ctrl-Z ended too.
  int64_t GetBytesRead() const { return m_nBytes; }

 private:
  // Bytes asked for by each read: memory never follows the size a file
  // states (a sparse file may claim 100 GB), and a large file can tell how
  // far it has come even when it is one long line.
  static constexpr std::size_t kPiece = std::size_t{1} << 20;

  // Hands `lines` to the run sink in runs of at most m_nMostRun bytes.
  void Runs(std::string_view lines);

  CInputDecoder& m_decoder;
  LineSink m_sink;
  PieceHandler m_onPiece;
  RunSink m_runSink;
  std::size_t m_nMostRun = 0;
  CLineSplitter m_splitter;
  std::string m_piece;
  int64_t m_nLines = 0;
  int64_t m_nBytes = 0;
};

}  // namespace numora
