// Printing the rows of a filled result list, in the format the command line
// asks for, and the one body of the commands that fill one (lookup, live,
// reverse).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli_common.h"
#include "cli_dictionaries.h"
#include "entry_store.h"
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

// A list row's own texts and kind, as the row formats take them; the key,
// the written form and where it was harvested are the caller's to add.
inline RowText RowOfEntry(const CEntryView& entry) {
  RowText row;
  row.number = entry.m_strNumber;
  row.name = entry.m_strName;
  row.data = entry.m_strData;
  row.kind = entry.m_nKind;
  return row;
}

// Every row of the list, in order, in `layout`'s format. Returns the number
// printed.
int PrintRows(Output& out, const CNumoraDoc& doc, const RowLayout& layout, const KeyOfRow& keyOf,
              const std::vector<WrittenSpan>& written = {});

// The arguments as CP932 texts (they arrive as UTF-8).
std::vector<std::string> ArgsToCp932(const Args& args);

// A command that fills the list from its arguments (lookup, live, reverse):
// what it calls them, what it opens, and how it searches.
struct ListCommand {
  std::string name;           // the command, as its usage message names it
  std::string operand;        // what each argument is ("NUMBER")
  bool withReverse = false;   // opens the reverse dictionary too
  bool normalizable = false;  // takes --normalize
  bool namesMisses = true;    // names on stderr each text that added no row
  std::function<void(LookupSession& session, const std::string& text)> search;
  std::function<std::string(LookupSession& session, std::string_view number, std::string_view name)> keyOf;
};

// Runs `command`: needs at least one argument, opens the dictionaries of
// --dir, runs the search on each argument in turn (on its normalized digits
// under --normalize; a text without them finds nothing), then prints every
// row of the list. Exit status 1 when there is none.
int RunListCommand(const Args& args, const ListCommand& command);

// The key of the longest-prefix lookup of `number` in `db` (empty when none).
std::string LongestKey(const CTelDataBase& db, std::string_view number);

}  // namespace numora::cli
