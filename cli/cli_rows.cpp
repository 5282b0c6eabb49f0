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

}  // namespace numora::cli
