// The layout of the dictionary files database.dat and reverse.dat, described
// once: the saver, the loader and `numora-cli dump` all walk a file through
// the parts below, in this order.
//
//   head     the 163-byte signature string, the format version 120 as int32,
//            an info line naming the homepage, the e-mail address and the
//            time of writing
//   carriers int32 count, then four strings a record (code, name, data, mail
//            domain)
//   map      key count in the count form, then per key, in bucket order, the
//            key string and its value list as an object field of class
//            CTelItem (int32 count, then each value character-reversed)
//
// Reading rejects a file with a message and no fault when the signature does
// not match or the version is below 120. A map entry whose value list is the
// null reference or a reference to a list read earlier is refused with the
// archive fault kBadData: the map never holds a missing list or one list
// under two keys.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "object.h"
#include "startup_options.h"

namespace numora {

class CArchive;
class CCarrierItem;
class CTelItem;

inline constexpr int kFileVersion = 120;

// The classes a dictionary file may name: CTelItem alone. Loading archives
// over a dictionary file take this registry.
std::span<const CRuntimeClass* const> DictionaryFileClasses();

// Whether the first string of a file is the signature: compared as
// zero-terminated text, so bytes after a zero byte do not count.
bool IsFileSignature(std::string_view firstString);

// "homepage:%s email:%s  [%04d/%02d/%02d %02d:%02d:%02d]" in local time.
std::string MakeInfoLine(const CFileSettings& settings);

namespace dictionary_file {

// ---- head ----
void WriteHead(CArchive& ar, const CFileSettings& settings);
// Reading takes the three parts in turn; a file is rejected after the first
// that fails.
bool ReadSignature(CArchive& ar);  // false: a foreign signature
int32_t ReadVersion(CArchive& ar);
constexpr bool IsReadableVersion(int32_t version) { return version >= kFileVersion; }
std::string ReadInfoLine(CArchive& ar);

// ---- carriers ----
void WriteCarrierCount(CArchive& ar, int32_t count);
int32_t ReadCarrierCount(CArchive& ar);
// One record: CCarrierItem::Exchange.

// ---- map ----
void WriteKeyCount(CArchive& ar, std::size_t count);
uint32_t ReadKeyCount(CArchive& ar);
void WriteEntry(CArchive& ar, std::string_view key, const CTelItem& list);
// The key of the next entry, valid until the next read.
std::string_view ReadKey(CArchive& ar, std::string& scratch);
// The value list of the entry whose key was just read, into `list` (empty),
// which must stay where it is until the next read: it must be a new object
// of class CTelItem; a reference of any kind is refused with kBadData, so
// nothing ever follows a list's address.
void ReadValueList(CArchive& ar, CTelItem& list);

// Most entries that `bytesLeft` bytes can hold, and most carrier records:
// what a count read from a file may reserve.
std::size_t PlausibleEntries(uint64_t count, uint64_t bytesLeft);
std::size_t PlausibleCarriers(uint64_t count, uint64_t bytesLeft);

}  // namespace dictionary_file
}  // namespace numora
