// Which encoding a file that people bring is in, decided in one place for
// every reader of such files (numora-cli harvest and format, the window's
// Open and drop): a byte-order mark says it (UTF-8, or UTF-16 of either
// byte order); without one, the first line that is not plain ASCII decides:
// well-formed UTF-8 makes the file UTF-8, anything else is CP932. Or the
// caller forces CP932 or UTF-8. Lines come out as CP932; a line that cannot
// be converted stays as its bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace numora {

// The encoding an input file is read in: decided per file, or forced.
enum class InputEncoding { kAuto, kCp932, kUtf8 };

// How the lines of a file become CP932 once its encoding is known as far as
// they go: as they stand (CP932, or ASCII so far), or converted from UTF-8.
// The form of a batch of lines is decided in line order on the reading
// thread; the conversion itself (Decode) can then run on any thread.
enum class LineForm { kAsIs, kUtf8 };

class CInputDecoder {
 public:
  explicit CInputDecoder(InputEncoding choice) : m_choice(choice) {}

  // Hears each line given back unconverted (its number, counted from 1), and
  // the bytes of an unfinished UTF-16 character dropped at a file's end.
  void SetUnconvertedHandler(std::function<void(int64_t lineNumber)> handler) { m_onUnconverted = std::move(handler); }
  void SetDroppedTailHandler(std::function<void(std::size_t bytes)> handler) { m_onDroppedTail = std::move(handler); }

  // A new file.
  void BeginSource();
  // The bytes as read, made ready for the line splitter: a byte-order mark
  // is removed and UTF-16 becomes UTF-8. Other bytes are given back where
  // they stand, uncopied (except the few first bytes of a file that comes
  // in pieces too small to tell its mark). The view lives until the next
  // call.
  std::string_view Bytes(std::string_view raw);
  // What is held back at the end of the file (a start too short to tell).
  std::string_view FinishBytes();
  // One line of the file as CP932. A line that cannot be converted is given
  // back unchanged. The view lives until the next call.
  std::string_view Line(std::string_view line, int64_t lineNumber);
  void EndSource();

  // The form of `lines` (one line, or whole lines with their line ends, in
  // file order), deciding the file's encoding on the first of them that is
  // not plain ASCII when it is still open.
  LineForm FormOf(std::string_view lines);
  // One line in `form` as CP932: itself, or its conversion in `converted`.
  // `unconverted` tells that a line that should have been converted could
  // not be and is given back as its bytes; NoteUnconverted then tells it, in
  // line order. Safe on any thread: it touches no decoder.
  static std::string_view Decode(LineForm form, std::string_view line, std::string& converted, bool& unconverted);
  // A line given back unconverted (its number), counted and told.
  void NoteUnconverted(int64_t lineNumber);

  // Whether Line gives back every line of the current file from here on as
  // it stands: the file is read as CP932.
  bool LinesPassUnchanged() const { return m_mode == Mode::kCp932; }
  // The lines of the current file given back unconverted.
  int64_t GetUnconvertedCount() const { return m_nUnconverted; }
  // What the current file's converted lines were read as, as a message
  // names it: UTF-16LE or UTF-16BE (after a mark), else UTF-8.
  const char* ConvertedFrom() const {
    return m_utf16 == Utf16::kLittle ? "UTF-16LE" : m_utf16 == Utf16::kBig ? "UTF-16BE" : "UTF-8";
  }

 private:
  enum class Mode { kUndecided, kCp932, kUtf8 };
  enum class Utf16 { kNone, kLittle, kBig };

  std::string_view AfterStart(std::string_view raw);
  // Decides the file's encoding on its first line that is not plain ASCII.
  void Decide(std::string_view line);
  std::string_view Convert16(std::string_view raw);

  InputEncoding m_choice;
  std::function<void(int64_t)> m_onUnconverted;
  std::function<void(std::size_t)> m_onDroppedTail;
  Mode m_mode = Mode::kUndecided;
  Utf16 m_utf16 = Utf16::kNone;
  bool m_started = false;   // the byte-order mark has been looked for
  std::string m_head;       // the first bytes, until there are enough to tell
  std::string m_pending16;  // an unfinished UTF-16 unit or pair
  std::string m_bytes;      // converted UTF-16
  std::string m_converted;  // the last converted line
  int64_t m_nUnconverted = 0;
};

}  // namespace numora
