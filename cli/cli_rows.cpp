#include "cli_rows.h"

#include "export_lines.h"

namespace numora::cli {

void PrintRow(Output& out, const CResultEntry& entry, const std::string& line, bool kinds) {
  if (kinds) out.Plain(std::to_string(entry.m_nKind) + "\t");
  out.Line(line);
}

int PrintRows(Output& out, const CNumoraDoc& doc, bool kinds) {
  CExportLineBuilder builder;
  for (const CResultEntry& entry : doc.m_entries) PrintRow(out, entry, builder.Line(entry), kinds);
  return doc.GetEntryCount();
}

std::vector<std::string> ArgsToCp932(const Args& args) {
  std::vector<std::string> out;
  for (const std::string& a : args.positional) out.push_back(ArgToCp932(a));
  return out;
}

int SearchEachAndPrint(const Args& args, CNumoraDoc& doc, const std::vector<std::string>& texts,
                       const std::function<void(const std::string&)>& search) {
  Output err(args.Has("--cp932"), stderr);
  for (const std::string& text : texts) {
    const int32_t before = doc.GetEntryCount();
    search(text);
    if (doc.GetEntryCount() == before) {
      err.Plain("numora-cli: ");
      err.Text(text);
      err.Plain(": not found\n");
    }
  }
  Output out(args.Has("--cp932"));
  return PrintRows(out, doc, args.Has("--kinds")) > 0 ? kExitOk : kExitNotFound;
}

}  // namespace numora::cli
