#include "cli_common.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "cp932.h"
#include "encoding.h"
#include "locked_file.h"
#include "short_bytes.h"

namespace numora::cli {

std::string Args::Value(const std::string& option, const std::string& fallback) const {
  const auto it = values.find(option);
  return it == values.end() ? fallback : it->second;
}

OptionTable CommonOptions(OptionTable own) {
  own.flags.insert({"--cp932", "--help", "-h"});
  own.valued.insert("--dir");
  return own;
}

OptionTable OptionsOf(std::span<const OptionRow> rows, OptionTable own) {
  for (const OptionRow& row : rows) (row.value.empty() ? own.flags : own.valued).insert(std::string(row.flag));
  return own;
}

std::string OptionUsage(std::string_view start, std::string_view common, std::span<const OptionRow> rows) {
  constexpr std::size_t kWidth = 79;
  std::string usage = std::string(start) + std::string(common);
  std::size_t lineStart = 0;
  for (const OptionRow& row : rows) {
    // Appended, not joined with +: GCC 12 takes such a join for an
    // overlapping copy in a Release build.
    std::string item = "[";
    item += row.flag;
    if (!row.value.empty()) {
      item += ' ';
      item += row.value;
    }
    item += ']';
    if (usage.size() - lineStart + 1 + item.size() > kWidth) {
      usage += "\n";
      lineStart = usage.size();
      // The lines after the first begin below the first option after the
      // command's name.
      usage += std::string(start.size(), ' ');
    } else if (usage.back() != ' ') {
      usage += ' ';
    }
    usage += item;
  }
  return usage + "\n";
}

namespace {

// Where the texts of the option lines of --help begin.
constexpr std::size_t kColumn = 20;

}  // namespace

void AppendOptionHelp(std::string& help, std::string_view label, std::string_view text) {
  std::string line = "  " + std::string(label);
  line = line.size() < kColumn ? line + std::string(kColumn - line.size(), ' ') : line + "\n" + std::string(kColumn, ' ');
  help += line;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (at > 0) help += std::string(kColumn, ' ');
    help += text.substr(at, end - at);
    help += '\n';
    at = end + 1;
  }
}

std::string OptionHelp(std::span<const OptionRow> rows) {
  std::vector<const OptionRow*> sorted;
  for (const OptionRow& row : rows) sorted.push_back(&row);
  std::sort(sorted.begin(), sorted.end(), [](const OptionRow* a, const OptionRow* b) { return a->flag < b->flag; });
  std::string help;
  for (const OptionRow* row : sorted) {
    // The value is named beside the flag where both fit the column; choices
    // are given by the text.
    const std::string labelled = std::string(row->flag) + " " + std::string(row->value);
    const bool fits = 2 + labelled.size() < kColumn;
    AppendOptionHelp(help, !row->value.empty() && fits ? std::string_view(labelled) : row->flag,
                     row->help);
  }
  return help;
}

std::string ListOf(std::span<const std::string_view> names, std::string_view last, std::string_view separator) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? last : separator;
    list += names[i];
  }
  return list;
}

Args ParseArgs(std::string command, const std::vector<std::string>& argv, const OptionTable& options) {
  Args args;
  args.command = std::move(command);
  bool optionsEnded = false;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      args.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = a;
    std::string value;
    bool hasValue = false;
    if (const auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      hasValue = true;
    }
    if (options.flags.count(name) != 0 && !hasValue) {
      args.flags.insert(name == "-h" ? "--help" : name);
    } else if (options.valued.count(name) != 0) {
      if (!hasValue) {
        if (i + 1 >= argv.size()) throw UsageError("option " + name + " needs a value");
        value = argv[++i];
      }
      args.values[name] = value;
    } else {
      throw UsageError("unknown option " + a + " for '" + args.command + "'");
    }
  }
  return args;
}

std::string ArgToCp932(const std::string& utf8) {
  std::string out;
  if (!Utf8ToCp932(utf8, out)) throw UsageError("'" + utf8 + "' has characters that Shift-JIS cannot hold");
  return out;
}

std::string InDir(const std::string& dir, const std::string& name) { return JoinPath(dir, name); }

void RequireReadableDir(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) throw UsageError("cannot read directory '" + dir + "'");
  ::closedir(d);
}

namespace {
bool g_rawMessages = false;
}  // namespace

void SetRawMessages(bool raw) { g_rawMessages = raw; }
bool RawMessages() { return g_rawMessages; }

std::size_t TextSlot(std::string_view text, std::size_t slots) {
  const uint64_t hash = ShortTextHash(text);
  return (hash ^ hash >> 29) % slots;
}

void Output::Text(std::string_view cp932) {
  if (cp932.size() <= kFlushSize) {  // most texts: a field, a row's parts
    if (m_raw) {
      m_buffer.append(cp932);
    } else {
      AppendCp932AsUtf8(m_buffer, cp932);
    }
    if (m_buffer.size() >= m_flushSize) Flush();
    return;
  }
  // A long text goes out in pieces, cut between characters, so that it is
  // never held whole a second time in its converted form.
  std::size_t at = 0;
  do {
    const std::size_t end = cp932::PieceEnd(cp932, at, kFlushSize);
    const std::string_view piece = cp932.substr(at, end - at);
    if (m_raw) {
      m_buffer.append(piece);
    } else {
      AppendCp932AsUtf8(m_buffer, piece);
    }
    if (m_buffer.size() >= m_flushSize) Flush();
    at = end;
  } while (at < cp932.size());
}

void Output::Label(std::string_view cp932) {
  // Labels are a few dozen bytes: a longer text is no name and goes as text.
  constexpr std::size_t kLongestLabel = 256;
  if (m_raw || cp932.size() > kLongestLabel) {
    Text(cp932);
    return;
  }
  if (!m_labels) m_labels = std::make_unique<ConvertedLabel[]>(kLabelSlots);
  // Found by their bytes: the dictionary holds a copy of a region's name
  // for each of its keys.
  ConvertedLabel& slot = m_labels[TextSlot(cp932, kLabelSlots)];
  if (slot.cp932 != cp932) {
    slot.cp932.assign(cp932);
    slot.utf8.clear();
    AppendCp932AsUtf8(slot.utf8, cp932);
  }
  m_buffer.append(slot.utf8);
  if (m_buffer.size() >= m_flushSize) Flush();
}

void Output::Plain(std::string_view text) {
  do {
    const std::string_view piece = text.substr(0, kFlushSize);
    m_buffer.append(piece);
    if (m_buffer.size() >= m_flushSize) Flush();
    text.remove_prefix(piece.size());
  } while (!text.empty());
}

namespace {

// The cause of the first write to standard output that failed, for the
// message; 0 while all went well.
int g_outputError = 0;

// The pipe an unprivileged process may ask for by default
// (/proc/sys/fs/pipe-max-size).
constexpr int kWidePipe = 1 << 20;

std::string CannotWrite(int error) {
  return std::string("cannot write the output: ") + (error != 0 ? std::strerror(error) : "write error");
}

}  // namespace

// Notes the cause of a lost write to standard output, the first one only;
// `error` is the errno value of the call that failed, 0 when none names it.
void NoteOutputError(int error) {
  if (g_outputError == 0) g_outputError = error != 0 ? error : EIO;
}

void WriteChecked(std::FILE* stream, std::string_view bytes) {
  // Each cause is taken where its call failed.
  int error = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    error = errno;
  } else if (std::fflush(stream) != 0) {
    error = errno;
  } else {
    return;
  }
  if (stream != stdout) return;
  NoteOutputError(error);
  throw OutputError(CannotWrite(g_outputError));
}

std::function<void(std::string_view)> BulkOutputSink() {
  struct stat status;
  if (::fstat(STDOUT_FILENO, &status) == 0 && S_ISFIFO(status.st_mode)) {
    // Refused (a user over the limit of pipe pages), the pipe stays as it is.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, kWidePipe);
  }
  return [](std::string_view bytes) { WriteChecked(stdout, bytes); };
}

int CloseOutput(int status) {
  // fclose flushes what is left; ferror also remembers a failure that a write
  // nobody could check (a destructor's) met, whose cause is gone.
  bool lost = false;
  if (std::fflush(stdout) != 0) {
    lost = true;
    NoteOutputError(errno);
  } else if (std::ferror(stdout) != 0) {
    lost = true;
    NoteOutputError(0);
  }
  if (std::fclose(stdout) != 0) {
    lost = true;
    NoteOutputError(errno);
  }
  if (!lost || status == kExitUsage) return status;
  std::fprintf(stderr, "numora-cli: %s\n", CannotWrite(g_outputError).c_str());
  return kExitUsage;
}

Output::~Output() {
  try {
    Flush();
  } catch (const OutputError&) {
  }
}

void Output::Flush() {
  // The buffer is emptied either way, so that a failed write is not tried
  // again by the destructor.
  try {
    if (m_sink) {
      m_sink(m_buffer);
    } else {
      WriteChecked(m_stream, m_buffer);
    }
  } catch (const OutputError&) {
    m_buffer.clear();
    throw;
  }
  m_buffer.clear();
}

}  // namespace numora::cli
