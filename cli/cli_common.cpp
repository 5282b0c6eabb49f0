#include "cli_common.h"

#include <dirent.h>

#include "encoding.h"
#include "locked_file.h"

namespace numora::cli {

std::string Args::Value(const std::string& option, const std::string& fallback) const {
  const auto it = values.find(option);
  return it == values.end() ? fallback : it->second;
}

OptionSpec CommonOptions(OptionSpec own) {
  own.flags.insert({"--cp932", "--help", "-h"});
  own.valued.insert("--dir");
  return own;
}

Args ParseArgs(std::string command, const std::vector<std::string>& argv, const OptionSpec& spec) {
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
    if (spec.flags.count(name) != 0 && !hasValue) {
      args.flags.insert(name == "-h" ? "--help" : name);
    } else if (spec.valued.count(name) != 0) {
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

void Output::Text(std::string_view cp932) {
  if (m_raw) {
    m_buffer.append(cp932);
  } else {
    m_buffer += Cp932ToUtf8(cp932);
  }
  if (m_buffer.size() >= (1u << 16)) Flush();
}

void Output::Plain(std::string_view text) {
  m_buffer.append(text);
  if (m_buffer.size() >= (1u << 16)) Flush();
}

void Output::Flush() {
  if (!m_buffer.empty()) {
    std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_stream);
    m_buffer.clear();
  }
  std::fflush(m_stream);
}

}  // namespace numora::cli
