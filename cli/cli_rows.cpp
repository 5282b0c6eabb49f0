#include "cli_rows.h"

#include "export_lines.h"
#include "export_writer.h"

namespace numora::cli {

void PrintRow(Output& out, const CResultEntry& entry, const std::string& line, bool kinds) {
  if (kinds) out.Plain(std::to_string(entry.m_nKind) + "\t");
  out.Line(line);
}

int PrintRows(Output& out, const CNumoraDoc& doc, bool kinds) {
  if (!kinds) {
    // The stored form, as Save writes it, streamed: a failed write ends the
    // command from inside Output.
    WriteStoredForm(doc, [&out](std::string_view piece) {
      out.Text(piece);
      return true;
    });
    return doc.GetEntryCount();
  }
  CExportLineBuilder builder;
  std::string line;
  for (int32_t i = 0; i < doc.GetEntryCount(); ++i) {
    const CEntryView row = doc.GetEntryView(i);
    builder.Line(row, line);
    out.Plain(std::to_string(row.m_nKind) + "\t");
    out.Line(line);
  }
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
