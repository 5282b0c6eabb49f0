// One row of the result list, its kinds, and the change notice that tells the
// list's observers which row changed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "carrier.h"
#include "object.h"

namespace numora {

// Row kinds; a view picks the row's icon by kind, and kindMail rows are mail
// links to number@domain.
enum : int32_t {
  kindNone = 0,   // no rule applied: a continuation row, a row without a name
  kind090 = 1,    // the number begins with 090
  kind070 = 2,    // the number begins with 070
  kindNamed = 3,  // number and name present, not a 090/070 number
  kindMail = 4,   // an 11-byte 090/070 number of a carrier with a mail domain
};

// Notice numbers sent to the list's observers.
enum : int32_t {
  hintClear = 1,    // every row removed; no notice object
  hintAppend = 2,   // one row appended; the notice holds its index
  hintReplace = 3,  // one row changed in place; the notice holds its index
  hintRollBack = 4,  // the rows from the notice's index on removed (a command that failed)
  hintRearrange = 5,  // the rows changed order or content, some perhaps gone; the notice says how
};

// A plain value record, copied whole wherever it is passed on. Texts are CP932
// bytes; m_strNumber is empty on a continuation row (the second and later rows
// of one dictionary hit).
struct CResultEntry {
  std::string m_strNumber;
  std::string m_strName;
  std::string m_strData;
  std::string m_strMailDomain;  // set by classification, never shown
  int32_t m_nKind = kindNone;

  bool operator==(const CResultEntry&) const = default;
};

// What classification makes of a row: its kind and its mail domain (a view
// into the carrier table, which must outlive it).
struct CEntryClass {
  int32_t m_nKind = kindNone;
  std::string_view m_strMailDomain;
};

// The class of a row of `number` and `name` whose kind is `kind` so far: the
// mail domain of the carrier named `name`, looked up in `forwardCarrier`, the
// forward dictionary's table (none when it is null), and the kind that
// follows from it.
CEntryClass ClassifyEntryTexts(std::string_view number, std::string_view name, int32_t kind,
                               const CCarrier* forwardCarrier);

// The same for a whole entry: sets its mail domain and kind; returns the kind.
int32_t ClassifyResultEntry(CResultEntry& entry, const CCarrier* forwardCarrier);

// What an observer receives with hintAppend, hintReplace, hintRollBack and
// hintRearrange: which row (for hintRollBack and hintRearrange, the number
// of rows now). The row itself is read from the list (it is in place when
// the notice is sent); the notice lives only for the duration of the call.
class CEntryNotice : public CObject {
 public:
  int32_t m_nIndex = -1;
  // hintRearrange: row i is now the row that stood at m_order[i] before;
  // m_nIndex rows in all.
  std::span<const int32_t> m_order;
};

}  // namespace numora
