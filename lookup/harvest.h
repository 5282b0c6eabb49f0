// Bulk input: numbers harvested from lines of text (an opened file, dropped
// files, pasted clipboard text) and looked up by longest prefix.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "comma_line.h"
#include "harvest_options.h"
#include "number_lookup.h"
#include "numora_doc.h"
#include "text_lines.h"

namespace numora {

// Harvests line after line into the lookup's current result list. Every comma
// field that, with its quotes stripped, is taken for a number is looked up by
// longest prefix, with the whole line as the data of its first row. By
// default a field that begins with an ASCII digit is taken; CHarvestOptions
// says what else. Fields are taken in order.
class CHarvester {
 public:
  explicit CHarvester(CNumberLookup& lookup, const CHarvestOptions& options = {})
      : m_lookup(lookup), m_options(options) {}

  void HarvestLine(std::string_view line);

  // Hears each field just before it is looked up: its index in the line, the
  // field (quotes stripped) and the text looked up; both stay valid until
  // the rows of the field's lookup have been added.
  using FieldObserver = std::function<void(int32_t index, std::string_view field, std::string_view looked)>;
  void SetFieldObserver(FieldObserver observer) { m_onField = std::move(observer); }

  int64_t GetLineCount() const { return m_nLines; }
  int64_t GetNumberCount() const { return m_nNumbers; }  // fields looked up

 private:
  void HarvestField(std::string_view raw, std::string_view line, int32_t index);
  void LookUp(std::string_view field, std::string_view line, int32_t index);

  CNumberLookup& m_lookup;
  std::string m_stripped;  // a quoted field's text, reused
  CHarvestOptions m_options;
  FieldObserver m_onField;
  std::string m_digits;
  int64_t m_nLines = 0;
  int64_t m_nNumbers = 0;
};

// Harvests every line of `lines`; returns the number of lines.
int32_t HarvestLines(const CTextLines& lines, CNumberLookup& lookup, const CHarvestOptions& options = {});

// How far the reading of a file has come: its name, the bytes of it
// harvested and its size. Called after each piece of a file (about a
// megabyte, ending at a line end), and once more at its end with done equal
// to total, once every row of the file is in the list. (Pieces read far
// faster than the list takes their rows may be told together.)
using HarvestProgress = std::function<void(const std::string& fileName, int64_t done, int64_t total)>;

// Called now and then (every 15 to 100 ms) while files are read, for a
// caller that keeps a window painted meanwhile. It must not change the
// result list nor start another harvest.
using HarvestIdle = std::function<void()>;

// The files people bring (opened, dropped) are read in the encoding
// `options` names, each file's own by default (CInputDecoder): UTF-8 and
// UTF-16 lines reach the harvester converted to CP932, a line that cannot
// be converted as its bytes.
//
// They are read and harvested on threads of their own, as many as the
// process may use (the harvest engine), while the rows reach the lookup's
// result list on the calling thread as they come: the same calls (AddEntry
// and the shared data of each line), in the same order, as one thread
// harvesting alone would make (only the lookup's GetPrefixKeyLength does
// not follow them: copies of the lookup on the threads find the rows).
// Progress and idle are called on the calling thread too. When no thread can be started, everything runs on the
// calling thread. A failure (std::bad_alloc) is thrown on the calling
// thread once the rows of the lines before it are in the list.

// The reading half of the Open command: the file's lines, then the export
// lines of the rows `doc` already holds, all harvested into the lookup's
// result list (normally `doc` itself). A file that cannot be read gives no
// lines; the existing rows are harvested again all the same.
void OpenTextFile(const std::string& fileName, const CNumoraDoc& doc, CNumberLookup& lookup,
                  const CHarvestOptions& options, const HarvestProgress& progress = {},
                  const HarvestIdle& idle = {});

// Dropped files: each file's lines harvested, in the order given.
void HarvestFiles(const std::vector<std::string>& fileNames, CNumberLookup& lookup, const CHarvestOptions& options,
                  const HarvestProgress& progress = {}, const HarvestIdle& idle = {});

// Pasted text: only its leading run of ASCII digits is looked up (nothing
// when it does not begin with one), without data.
void PasteText(std::string_view text, CNumberLookup& lookup);

}  // namespace numora
