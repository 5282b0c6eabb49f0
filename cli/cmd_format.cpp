// numora-cli format: numbers written as Japanese people write them, their
// digit groups joined by hyphens, and whether each is a complete number.
#include <algorithm>
#include <atomic>
#include <memory>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "cli_commands.h"
#include "cli_dictionaries.h"
#include "encoding.h"
#include "harvest_engine.h"
#include "harvest_lanes.h"
#include "input_decoder.h"
#include "row_format.h"
#include "written_form.h"

namespace numora::cli {

std::string FormatHelp() {
  // The formats and the options that go with them, as the format table gives
  // them to this command.
  const auto names = [](std::string_view separator, std::string_view last, bool RowFormatInfo::*applies = nullptr) {
    return FormatNameList("format", separator, last, applies);
  };
  return "usage: numora-cli format [--dir DIR] [--cp932] [--normalize]\n"
         "                         [--format " + names("|", "|") + "] [--header] [--crlf]\n"
         "                         [--input-encoding auto|cp932|utf-8] [--threads N]\n"
         "                         [NUMBER...]\n"
         "Prints each NUMBER (each line of standard input when none is given) as\n"
         "Japanese numbers are written, its digit groups joined by hyphens:\n"
         "0312345678 becomes 03-1234-5678, 09012345678 090-1234-5678. The groups\n"
         "come from format.txt in DIR: the longest listed prefix that begins the\n"
         "number gives them. A number that has no written form (too short, too\n"
         "long, no listed prefix, a short number such as 110, or other characters\n"
         "than digits) is printed unchanged.\n"
         "  --normalize  takes each number as people write it first, as lookup\n"
         "               --normalize does: \"(03) 1234.5678\", \"+81 3 1234 5678\" and\n"
         "               full-width digits all become 03-1234-5678.\n"
         "  --format     " + names(", ", " or ") + ": a row per number with the number as\n"
         "               given, its digits, its written form (empty when none) and\n"
         "               its shape: complete, too-short, too-long, unknown (no\n"
         "               listed prefix), short (three digits beginning with 1) or\n"
         "               unallocated (full length, of a kind imported by numora-cli\n"
         "               import, in no block designated and in use).\n"
         "  --header     " + names(", ", ", ", &RowFormatInfo::header) + ": a line of column names first.\n"
         "  --crlf       " + names(", ", ", ", &RowFormatInfo::crlf) + ": CR LF line ends.\n"
         "  --input-encoding  of standard input, as for harvest (default auto).\n"
         "  --threads N  at most N threads for standard input, as for harvest.\n"
         "Exit status 1 when any number had no written form, 2 when format.txt\n"
         "cannot be read.\n";
}

namespace {

struct FormatLayout {
  // The row format's entry; null for the plain lines, a number each.
  const RowFormatInfo* info = nullptr;
  bool header = false;
  bool crlf = false;
  bool cp932 = false;
  bool normalize = false;
};

// --format takes the formats the format table gives this command.
FormatLayout FormatLayoutFromArgs(const Args& args) {
  FormatLayout f;
  f.info = RequestedFormat(args);
  f.header = args.Has("--header");
  f.crlf = args.Has("--crlf");
  f.cp932 = args.Has("--cp932");
  f.normalize = args.Has("--normalize");
  CheckFormatOptions(args, f.info);
  return f;
}

// Prints one number at a time in the chosen layout; counts those without a
// written form.
class CFormatPrinter {
 public:
  CFormatPrinter(Output& out, const FormatLayout& layout, const CWrittenForms& forms)
      : m_out(out), m_layout(layout), m_forms(forms) {}

  void Header() {
    if (!m_layout.header) return;
    const char separator[] = {m_layout.info->separator, '\0'};
    m_out.Plain(std::string("number") + separator + "digits" + separator + "written" + separator + "shape");
    m_out.Plain(m_layout.crlf ? "\r\n" : "\n");
  }

  // One line of standard input (CP932): most lists are plain ASCII digits,
  // which need no conversion on the way out; their lines are written
  // straight into a buffer of their own.
  void Line(std::string_view line) {
    if (!m_layout.normalize && m_layout.info == nullptr) {
      if (m_plain.size() - m_nPlain < CWrittenForms::kMaxWritten + 1) Drain();
      char* at = m_plain.data() + m_nPlain;
      std::size_t length = 0;
      const NumberShape shape = m_forms.Write(line, at, length);
      if (shape == NumberShape::kComplete) {
        at[length] = '\n';
        m_nPlain += length + 1;
        return;
      }
      if (shape != NumberShape::kUnknown) {  // all digits, without a written form
        ++m_nWithoutForm;
        if (m_plain.size() - m_nPlain < line.size() + 1) Drain();
        if (m_plain.size() - m_nPlain < line.size() + 1) {
          m_out.Plain(line);
          m_out.Plain("\n");
          return;
        }
        std::memcpy(m_plain.data() + m_nPlain, line.data(), line.size());
        m_nPlain += line.size();
        m_plain[m_nPlain++] = '\n';
        return;
      }
    }
    Number(line);
  }

  // Hands the buffered lines on; before anything else is written, and at the end.
  void Drain() {
    if (m_nPlain == 0) return;
    m_out.Plain(std::string_view(m_plain.data(), m_nPlain));
    m_nPlain = 0;
  }

  void Number(std::string_view text) {
    Drain();
    m_forms.Describe(text, m_layout.normalize, m_number);
    const bool written = m_number.m_nShape == NumberShape::kComplete;
    if (!written) ++m_nWithoutForm;
    if (m_layout.info == nullptr) {
      // The written form is ASCII; the number as given goes out as text.
      if (written) {
        m_number.m_strWritten.push_back('\n');
        m_out.Plain(m_number.m_strWritten);
      } else {
        m_out.Line(text);
      }
      return;
    }
    m_row.clear();
    const std::string_view shape = ShapeName(m_number.m_nShape);
    if (m_layout.info->shape == RowShape::kJsonObject) {
      m_row += "{\"number\":\"";
      Append(text);
      m_row += "\",\"digits\":\"";
      Append(m_number.m_strDigits);
      m_row += "\",\"written\":\"";
      m_row += m_number.m_strWritten;
      m_row += "\",\"shape\":\"";
      m_row += shape;
      m_row += "\"}";
    } else {
      const char separator = m_layout.info->separator;
      Append(text);
      m_row.push_back(separator);
      Append(m_number.m_strDigits);
      m_row.push_back(separator);
      m_row += m_number.m_strWritten;
      m_row.push_back(separator);
      m_row += shape;
    }
    m_row += m_layout.crlf ? "\r\n" : "\n";
    if (m_layout.cp932) {
      m_out.Text(m_row);
    } else {
      m_out.Plain(m_row);
    }
  }

  int64_t WithoutForm() const { return m_nWithoutForm; }

 private:
  // A text of the row, escaped in the row's format (the written form and
  // the shape are digits, hyphens and letters, which need no escape).
  void Append(std::string_view cp932) {
    // Digits need no escape and no conversion in any format.
    if (std::all_of(cp932.begin(), cp932.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      m_row += cp932;
      return;
    }
    const RowFormat format = m_layout.info->format;
    if (!m_layout.cp932) {
      AppendFieldAsUtf8(format, m_row, cp932);
      return;
    }
    AppendField(format, m_row, cp932, false);
  }

  Output& m_out;
  FormatLayout m_layout;
  const CWrittenForms& m_forms;
  CWrittenNumber m_number;
  std::string m_row;
  std::string m_plain = std::string(1 << 16, '\0');
  std::size_t m_nPlain = 0;
  int64_t m_nWithoutForm = 0;
};

// A lane of the harvest engine: a printer of its own, its rows made in
// memory for the engine to write in input order.
class CFormatLane : public CHarvestLane {
 public:
  CFormatLane(const FormatLayout& layout, const CWrittenForms& forms, std::atomic<int64_t>& withoutForm,
              const LaneSpill& spill)
      : m_out(layout.cp932, spill, 64 * 1024), m_printer(m_out, layout, forms), m_withoutForm(withoutForm) {}

  void BeginSource(const std::string&) override {}
  void Line(std::string_view cp932, int64_t) override { m_printer.Line(cp932); }
  void EndBatch(std::string& rows) override {
    m_printer.Drain();
    m_out.Take(rows);
    m_withoutForm.fetch_add(m_printer.WithoutForm() - m_nCounted, std::memory_order_relaxed);
    m_nCounted = m_printer.WithoutForm();
  }

 private:
  Output m_out;
  CFormatPrinter m_printer;
  std::atomic<int64_t>& m_withoutForm;
  int64_t m_nCounted = 0;
};

}  // namespace

int RunFormat(const Args& args) {
  const FormatLayout layout = FormatLayoutFromArgs(args);
  const InputEncoding encoding = InputEncodingFromArgs(args);
  HarvestEngineSettings settings = DefaultHarvestSettings();
  if (const int threads = ThreadsFromArgs(args); threads > 0) settings.threads = threads;
  CWrittenForms forms;
  LoadWrittenForms(args.Dir(), forms, true);

  Output out(layout.cp932);
  CFormatPrinter printer(out, layout, forms);
  printer.Header();
  if (!args.positional.empty()) {
    for (const std::string& number : args.positional) printer.Number(ArgToCp932(number));
    out.Flush();
    return printer.WithoutForm() == 0 ? kExitOk : kExitNotFound;
  }
  out.Flush();

  // Standard input, a number a line, streamed.
  std::atomic<int64_t> withoutForm{0};
  CInputDecoder decoder(encoding, "formatted");
  CHarvestEngine engine(
      decoder,
      [&](const LaneSpill& spill) -> std::unique_ptr<CHarvestLane> {
        return std::make_unique<CFormatLane>(layout, forms, withoutForm, spill);
      },
      BulkOutputSink(), settings);
  decoder.BeginSource("standard input");
  const ReadEnd end = engine.Read("-", STDIN_FILENO);
  if (end.how == ReadEnd::How::kReadError) {
    throw UsageError(std::string("error reading standard input: ") + std::strerror(end.error));
  }
  decoder.EndSource();
  return withoutForm.load() == 0 ? kExitOk : kExitNotFound;
}

}  // namespace numora::cli
