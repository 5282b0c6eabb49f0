/*
 * Fills a result list from a command's arguments and prints it. RunListCommand hands each argument
 * to the command's search and compares the list's row count before and after to tell a hit from a
 * miss. Under normalization it also notes the row at which each argument's results begin.
 * PrintRows then walks the finished list once, joining those notes and the dictionary keys back
 * onto the rows.
 */
#include "cli_rows.h"

#include "export_writer.h"
#include "number_forms.h"
#include "number_lookup.h"

namespace numora::cli {

std::string LongestKey(const CTelDataBase& db, std::string_view number) {
  std::size_t length = 0;
  if (FindLongestPrefix(db, number, &length) == nullptr) return {};
  return std::string(number.substr(0, length));
}

int PrintRows(Output& out, const CNumoraDoc& doc, const RowLayout& layout, const KeyOfRow& keyOf,
              const std::vector<WrittenSpan>& written) {
  if (layout.IsStoredForm()) {
    // The stored form, as Save writes it, streamed: a failed write ends the
    // command from inside Output.
    WriteStoredForm(doc, [&out](std::string_view piece) {
      out.Text(piece);
      return true;
    });
    return doc.GetEntryCount();
  }
  CRowPrinter printer(out, layout);
  printer.Header();
  const bool needKey = layout.Info().shape != RowShape::kExportLine;
  std::string lastNumber;
  std::string key;
  // Spans are in ascending firstRow, so this index moves forward and never back. With spans
  // starting at rows 0, 2 and 2, row 1 takes the first and row 2 the third: an argument that found
  // nothing shares its start with the next one and is stepped over.
  std::size_t span = 0;
  for (int32_t i = 0; i < doc.GetEntryCount(); ++i) {
    RowText row = RowOfEntry(doc.GetEntryView(i));
    if (!row.number.empty()) lastNumber.assign(row.number);
    if (needKey) {
      key = keyOf(lastNumber, row.name);
      row.key = key;
    }
    while (span + 1 < written.size() && written[span + 1].firstRow <= i) ++span;
    if (span < written.size()) row.written = written[span].written;
    printer.Row(row);
  }
  return doc.GetEntryCount();
}

std::vector<std::string> ArgsToCp932(const Args& args) {
  std::vector<std::string> out;
  for (const std::string& a : args.positional) out.push_back(ArgToCp932(a));
  return out;
}

int RunListCommand(const Args& args, const ListCommand& command) {
  if (args.positional.empty()) throw UsageError(command.name + " needs at least one " + command.operand);
  const std::vector<std::string> texts = ArgsToCp932(args);
  const RowLayout layout = RowLayoutFromArgs(args, command.normalizable && args.Has("--normalize"), false);

  LookupSession session(args.Dir(), command.withReverse);
  CNumoraDoc& doc = session.doc;
  Output err(args.Has("--cp932"), stderr);
  std::vector<WrittenSpan> written;
  std::string digits;
  for (const std::string& text : texts) {
    const int32_t before = doc.GetEntryCount();
    if (!layout.normalized) {
      command.search(session, text);
    } else if (NormalizeNumber(text, digits)) {
      // Pushed before the search, while `before` is still the index that the first new row will
      // get.
      written.push_back({before, text});
      command.search(session, digits);
    }
    // An unchanged count also covers a text that NormalizeNumber refused, which was never
    // searched.
    if (command.namesMisses && doc.GetEntryCount() == before) {
      err.Plain("numora-cli: ");
      err.Text(text);
      err.Plain(": not found\n");
    }
  }
  Output out(args.Has("--cp932"));
  const auto keyOf = [&](std::string_view number, std::string_view name) {
    return command.keyOf(session, number, name);
  };
  return PrintRows(out, doc, layout, keyOf, written) > 0 ? kExitOk : kExitNotFound;
}

}  // namespace numora::cli
