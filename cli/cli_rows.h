// Printing the rows of a filled result list, in the format the command line
// asks for, for the commands that fill one (lookup, live, reverse).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli_common.h"
#include "numora_doc.h"
#include "result_entry.h"
#include "row_format.h"
#include "tel_database.h"

namespace numora::cli {

// The dictionary key that gave a row, from the row's number (a continuation
// row: the number above it) and name.
using KeyOfRow = std::function<std::string(std::string_view number, std::string_view name)>;

// The number as written that the rows from `firstRow` on were found for
// (normalized lookups).
struct WrittenSpan {
  int32_t firstRow;
  std::string written;
};

// Every row of the list, in order, in `layout`'s format. Returns the number
// printed.
int PrintRows(Output& out, const CNumoraDoc& doc, const RowLayout& layout, const KeyOfRow& keyOf,
              const std::vector<WrittenSpan>& written = {});

// The arguments as CP932 texts (they arrive as UTF-8).
std::vector<std::string> ArgsToCp932(const Args& args);

// Runs `search` on each text in turn (on its normalized digits when the
// layout is normalized; a text without them finds nothing), names on stderr
// each text that added no row, then prints every row of `doc`. Exit status 1
// when there is none.
int SearchEachAndPrint(const Args& args, const RowLayout& layout, CNumoraDoc& doc,
                       const std::vector<std::string>& texts, const std::function<void(const std::string&)>& search,
                       const KeyOfRow& keyOf);

// The key of the longest-prefix lookup of `number` in `db` (empty when none).
std::string LongestKey(const CTelDataBase& db, std::string_view number);

}  // namespace numora::cli
