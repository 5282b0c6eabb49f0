// Printing result rows as export lines, optionally preceded by their kind,
// for the commands that fill a result list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli_common.h"
#include "numora_doc.h"
#include "result_entry.h"

namespace numora::cli {

// One export line; with `kinds`, the row's kind and a tab come first.
void PrintRow(Output& out, const CResultEntry& entry, const std::string& line, bool kinds);

// Every row of the list, in order, as export lines. Returns the number printed.
int PrintRows(Output& out, const CNumoraDoc& doc, bool kinds);

// The arguments as CP932 texts (they arrive as UTF-8).
std::vector<std::string> ArgsToCp932(const Args& args);

// Runs `search` on each text in turn, names on stderr each text that added no
// row, then prints every row of `doc`. Exit status 1 when there is none.
int SearchEachAndPrint(const Args& args, CNumoraDoc& doc, const std::vector<std::string>& texts,
                       const std::function<void(const std::string&)>& search);

}  // namespace numora::cli
