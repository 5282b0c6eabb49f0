/*
 * Merges allocation sheets into the text sources of the dictionaries and reports what changed. The
 * sheets and the current sources are read first; the new mobile.txt, carrier.txt and
 * designated-block texts are then built in memory, and the sources whose bytes differ are replaced
 * at the end. Carrier records are added while the mobile lines are made, so both texts must come
 * from the same pass. Errors before the first commit leave the sources as they were, and check
 * mode stops just before writing.
 */
#include "allocation_import.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <set>

#include "carrier_names.h"
#include "comma_line.h"
#include "designated_blocks.h"
#include "encoding.h"
#include "locked_file.h"
#include "text_lines.h"

namespace numora::allocation {

namespace {

constexpr const char* kMobileFileName = "mobile.txt";
constexpr const char* kCarrierFileName = "carrier.txt";
constexpr const char* kNttFileName = "ntt.txt";
// Where an installed data directory keeps carrier.txt aside, so that its
// starts load the dictionary files instead of building them.
constexpr const char* kCarrierAsideName = "sources/carrier.txt";

// A path as the messages show it: CP932 where it converts, its bytes otherwise.
std::string DisplayName(const std::string& path) {
  std::string out;
  return Utf8ToCp932(path, out) ? out : path;
}

// One source as found on disk. The bytes stay untouched during the import because the final
// comparison against them decides whether the file is replaced.
struct CSource {
  std::string m_strName;
  std::string m_strPath;
  std::string m_strBytes;  // as read; empty for a missing file
  bool m_bPresent = false;
};

// Reads a source under its lock; a missing file is an empty one.
bool ReadSource(const std::string& dir, const char* name, CSource& source, std::string& error) {
  // Name and path are set before reading, so a missing source still has a place to be written to.
  source.m_strName = name;
  source.m_strPath = JoinPath(dir, name);
  FileFault fault = FileFault::kNone;
  if (ReadWholeFile(source.m_strPath, source.m_strBytes, &fault)) {
    source.m_bPresent = true;
    return true;
  }
  // A missing file succeeds with m_bPresent false, which lets the caller tell it from an empty
  // one.
  if (fault == FileFault::kMissing) return true;
  error = DisplayName(source.m_strPath) + " " + DescribeFault(fault);
  return false;
}

std::vector<std::string> LinesOf(const std::string& bytes) {
  CTextLines lines;
  lines.LoadBytes(bytes);
  return std::move(lines.m_Lines);
}

// Ends each line with CR LF, the last one too: "a" and "b" give "a\r\nb\r\n", no lines give an
// empty string. A source with bare LF endings therefore differs from its rebuilt text and is
// replaced.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// A field index past the end of the line gives an empty string, so callers need not count fields
// first.
std::string Field(std::string_view line, int32_t n) {
  CCommaLine comma;
  comma.SetLine(line);
  return comma.GetField(n);
}

// The matrix kind a line of mobile.txt belongs to: its key begins with the
// kind's digits; where two kinds share them (020), the length decides.
const CKindInfo* KindOfKey(const std::string& key) {
  // The first matching kind in table order is kept as the fallback. A matching kind with block
  // length 0 takes over only for keys of seven characters or more, so a six-character key stays
  // with the first match. Null means that no kind claims the key.
  const CKindInfo* found = nullptr;
  for (const CKindInfo& kind : MatrixKinds()) {
    const std::string_view prefix = kind.m_pszPrefix;
    if (key.size() < prefix.size() || key.compare(0, prefix.size(), prefix) != 0) continue;
    if (found == nullptr) found = &kind;
    if (kind.m_nBlockLength == 0 && key.size() > 6) return &kind;
  }
  return found;
}

struct CKindChange {
  // The total after the import, not a count of differences.
  std::size_t m_nBlocks = 0;
  std::size_t m_nAdded = 0;
  std::size_t m_nRemoved = 0;
  std::size_t m_nChanged = 0;
};

// old and new: block to code.
CKindChange Compare(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
  // From {A:x, B:y} to {B:z, C:x} this gives 2 blocks, 1 added (C), 1 changed (B) and 1 removed
  // (A).
  CKindChange change;
  change.m_nBlocks = after.size();
  for (const auto& [block, code] : after) {
    const auto it = before.find(block);
    if (it == before.end()) {
      ++change.m_nAdded;
    } else if (it->second != code) {
      ++change.m_nChanged;
    }
  }
  for (const auto& [block, code] : before) change.m_nRemoved += after.count(block) == 0 ? 1 : 0;
  return change;
}

// Whether ntt.txt names a region for the area code: a key that begins it,
// or keys below it.
bool HasRegion(const std::set<std::string>& keys, const std::string& areaCode) {
  // Starts at two digits so that a lone "0" names no region. For "0422" the keys tried are "04",
  // "042" and "0422".
  for (std::size_t n = 2; n <= areaCode.size(); ++n) {
    if (keys.count(areaCode.substr(0, n)) != 0) return true;
  }
  // In sorted order the keys that begin with the area code follow directly from this position, so
  // looking at one key is enough.
  const auto it = keys.lower_bound(areaCode);
  return it != keys.end() && it->compare(0, areaCode.size(), areaCode) == 0;
}

}  // namespace

std::string PortabilityNote() {
  return Cp932(
      "The carrier shown for a number is the carrier its block was designated to. Since number portability "
      "(mobile numbers since 2006, fixed lines both ways since January 2025) a number may now be served by "
      "another carrier, and a mail address built from it may not reach the person.");
}

// m_bOk is set only on the two paths that finish, the check and the real run. After a failed
// commit m_Written still names the sources replaced before it.
CImportResult ImportAllocationFiles(const CImportRequest& request) {
  CImportResult result;
  auto fail = [&](std::string error) {
    result.m_strError = std::move(error);
    return result;
  };
  if (request.m_Paths.empty()) return fail("no allocation file was given");

  // ---- read every file first --------------------------------------------------
  struct CRead {
    std::string m_strName;
    CAllocationFile m_File;
  };
  std::vector<CRead> files;
  std::map<std::string, std::string> kindFiles;  // kind to the file that gave it
  const std::string preferred = "公開データ";
  for (const std::string& path : request.m_Paths) {
    const std::string name = DisplayName(path);
    CSheetResult sheet = ReadSheetFile(path, preferred, request.m_Limits);
    if (!sheet.m_bOk) return fail(name + ": " + sheet.m_strError);
    CLayoutResult layout = ReadAllocationSheet(sheet.m_Sheet);
    if (!layout.m_bOk) return fail(name + ": " + layout.m_strError);
    // emplace keeps the first entry, so on a duplicate it->second names the earlier file. One file
    // per kind is required because the change counts are kept by kind.
    const auto [it, fresh] = kindFiles.emplace(layout.m_File.m_strKind, name);
    if (!fresh) return fail(name + ": the kind " + layout.m_File.m_strKind + " was given by " + it->second + " already");
    files.push_back({name, std::move(layout.m_File)});
  }

  // ---- the sources as they are ------------------------------------------------
  CSource mobile, carrier, designatedSource, names, ntt;
  std::string error;
  // Stops at the first source that cannot be read, and error then describes that one.
  if (!ReadSource(request.m_strDir, kMobileFileName, mobile, error) ||
      !ReadSource(request.m_strDir, kCarrierFileName, carrier, error) ||
      !ReadSource(request.m_strDir, kDesignatedFileName, designatedSource, error) ||
      !ReadSource(request.m_strDir, kCarrierNamesFileName, names, error) ||
      !ReadSource(request.m_strDir, kNttFileName, ntt, error)) {
    return fail(error);
  }
  // Without carrier.txt beside them the sources are not built at start-up:
  // the records come from the copy kept aside, and carrier.txt is written
  // with the rest, so that the next start builds from the new sources.
  bool carrierAside = false;
  if (!carrier.m_bPresent) {
    CSource aside;
    if (!ReadSource(request.m_strDir, kCarrierAsideName, aside, error)) return fail(error);
    // Only the bytes come from the copy; the path in carrier stays that of carrier.txt, so a later
    // write goes there and not to the copy.
    carrier.m_strBytes = std::move(aside.m_strBytes);
    carrierAside = aside.m_bPresent;
  }
  CCarrierNames carrierNames;
  carrierNames.LoadBytes(names.m_strBytes);
  CDesignatedBlocks designated;
  designated.LoadBytes(designatedSource.m_strBytes);

  const std::vector<std::string> mobileLines = LinesOf(mobile.m_strBytes);
  std::vector<std::string> carrierLines = LinesOf(carrier.m_strBytes);
  // Holds line indexes, which stay valid while carrierLines grows. When a code occurs twice,
  // emplace keeps the first line.
  std::map<std::string, std::size_t> carrierByCode;  // code to line, first line of a code
  for (std::size_t i = 0; i < carrierLines.size(); ++i) {
    CCommaLine line;
    line.SetLine(carrierLines[i]);
    if (line.GetFieldCount() > 2) carrierByCode.emplace(line.GetField(0), i);
  }
  // Gives an empty string for an unknown code. It works on the live table, so records appended
  // later are found too.
  auto carrierField = [&](const std::string& code, int32_t n) -> std::string {
    const auto it = carrierByCode.find(code);
    return it == carrierByCode.end() ? std::string() : Field(carrierLines[it->second], n);
  };

  // Imported kinds in the order they are written.
  std::sort(files.begin(), files.end(), [](const CRead& a, const CRead& b) {
    // Matrix kinds sort by their place in the table, which requires m_pKind to point into it. The
    // others follow at rank 1000, ordered by kind, so the order of the paths in the request does
    // not matter.
    auto rank = [](const CAllocationFile& f) {
      if (f.m_pKind == nullptr) return static_cast<std::ptrdiff_t>(1000);
      return f.m_pKind - MatrixKinds().data();
    };
    return std::make_pair(rank(a.m_File), a.m_File.m_strKind) < std::make_pair(rank(b.m_File), b.m_File.m_strKind);
  });
  std::set<const CKindInfo*> importedMatrix;
  for (const CRead& r : files) {
    if (r.m_File.m_pKind != nullptr) importedMatrix.insert(r.m_File.m_pKind);
  }

  // ---- carriers and mobile.txt -----------------------------------------------
  std::string report;
  std::vector<std::string> newMobile;
  std::map<const CKindInfo*, std::map<std::string, std::string>> before;
  // Lines of an imported kind are taken out and remembered for the comparison, since the sheet
  // replaces that kind as a whole. All other lines, including those of no kind, are kept as they
  // are and in order, ahead of the new blocks.
  for (const std::string& line : mobileLines) {
    const std::string key = Field(line, 0);
    const CKindInfo* kind = KindOfKey(key);
    if (kind != nullptr && importedMatrix.count(kind) != 0) {
      before[kind][key] = Field(line, 1);
      continue;
    }
    newMobile.push_back(line);
  }
  std::map<std::string, std::set<std::string>> newCompanies;  // code to the kinds it came with
  std::set<std::string> unmatched;
  std::map<std::string, CKindChange> changes;
  for (const CRead& r : files) {
    const CAllocationFile& file = r.m_File;
    if (file.m_pKind == nullptr) continue;
    const CKindInfo& kind = *file.m_pKind;
    std::map<std::string, std::string> after;
    for (const CAllocatedBlock& block : file.m_Blocks) {
      const CCarrierName* known = carrierNames.Find(block.m_strCarrier);
      const std::string base = known != nullptr ? known->m_strCode : CCarrierNames::NewCode(block.m_strCarrier);
      // A set, so a company with many blocks is reported once.
      if (known == nullptr) unmatched.insert(block.m_strCarrier);
      const std::string code = base + kind.m_pszCodeSuffix;
      // Existing records are left alone; a record is added only for a code that carrier.txt lacks.
      if (carrierByCode.count(code) == 0) {
        // A record of a company the table knows under its base code takes
        // that record's name; a company new to it takes its short name.
        std::string name = carrierField(base, 1);
        if (name.empty() && known != nullptr) name = known->m_strShortName;
        if (name.empty()) name = CCarrierNames::ShortName(block.m_strCarrier);
        // The closing comma leaves the fourth field, the mail domain, present but empty.
        const std::string record = code + "," + name + "," + Cp932(kind.m_pszData) + ",";
        // The index must be taken before the push, when the size equals the position of the coming
        // line. Later blocks with this code then find the record and add no second one.
        carrierByCode.emplace(code, carrierLines.size());
        carrierLines.push_back(record);
        // Makes an empty entry that the next statement fills with the kind. A company found in the
        // names table gets its record without being reported as new.
        if (known == nullptr) newCompanies[code];
      }
      if (const auto it = newCompanies.find(code); it != newCompanies.end()) it->second.insert(kind.m_pszKind);
      after[block.m_strBlock] = code;
      newMobile.push_back(block.m_strBlock + "," + code);
    }
    // A kind with no earlier lines gets an empty map here, so all its blocks count as added.
    changes[file.m_strKind] = Compare(before[&kind], after);
  }

  // ---- designated.txt --------------------------------------------------------
  std::set<std::string> nttKeys;
  for (const std::string& line : LinesOf(ntt.m_strBytes)) nttKeys.insert(Field(line, 0));
  std::vector<std::string> missingRegions;
  for (const CRead& r : files) {
    const CAllocationFile& file = r.m_File;
    CDesignatedKind kind;
    kind.m_strKind = file.m_strKind;
    kind.m_strDate = file.m_strDate;
    if (file.m_pKind != nullptr) {
      // A matrix kind with block length 0 is stored without a scope; the others are scoped by
      // their prefix.
      if (file.m_pKind->m_nBlockLength != 0) kind.m_Scopes.emplace_back(file.m_pKind->m_pszPrefix);
    } else {
      kind.m_Scopes = file.m_AreaCodes;
      for (const std::string& code : file.m_AreaCodes) {
        if (!HasRegion(nttKeys, code)) missingRegions.push_back(code);
      }
    }
    for (const CAllocatedBlock& block : file.m_Blocks) {
      // Blocks not marked as in use are left out of the designated list.
      if (block.m_bInUse) kind.m_Blocks.push_back(block.m_strBlock);
    }
    if (file.m_pKind == nullptr) {
      // These kinds have no carrier codes to compare, so the blocks map to empty strings and can
      // only be added or removed. The earlier list must be read before the loop below overwrites
      // it.
      std::map<std::string, std::string> old, now;
      if (const CDesignatedKind* earlier = designated.Find(file.m_strKind)) {
        for (const std::string& b : earlier->m_Blocks) old[b];
      }
      for (const std::string& b : kind.m_Blocks) now[b];
      changes[file.m_strKind] = Compare(old, now);
    }
    bool replaced = false;
    for (CDesignatedKind& k : designated.m_Kinds) {
      if (k.m_strKind == kind.m_strKind) {
        // Copied, not moved, because the loop goes on comparing against kind.m_strKind.
        k = kind;
        replaced = true;
      }
    }
    if (!replaced) designated.m_Kinds.push_back(std::move(kind));
  }

  // ---- the report ------------------------------------------------------------
  for (const CRead& r : files) {
    // Each file has its entry by now: matrix kinds from the mobile.txt pass, the others from the
    // designated pass.
    const CKindChange& c = changes[r.m_File.m_strKind];
    report += "kind " + r.m_File.m_strKind + " as of " + r.m_File.m_strDate + " (" + r.m_strName + "): " +
              std::to_string(c.m_nBlocks) + " blocks designated; " + std::to_string(c.m_nAdded) + " added, " +
              std::to_string(c.m_nRemoved) + " removed, " + std::to_string(c.m_nChanged) + " changed\n";
  }
  for (const auto& [code, kinds] : newCompanies) {
    std::string list;
    for (const std::string& k : kinds) list += (list.empty() ? "" : " ") + k;
    report += "new carrier " + code + " " + carrierField(code, 1) + " (" + list + ")\n";
  }
  for (const std::string& name : unmatched) {
    report += "not in " + std::string(kCarrierNamesFileName) + ": " + name + "\n";
  }
  if (!missingRegions.empty()) {
    report += "area codes that " + std::string(kNttFileName) + " names no region for:";
    for (const std::string& code : missingRegions) report += " " + code;
    report += "\n";
  }
  report += PortabilityNote() + "\n";

  // ---- all or nothing ----------------------------------------------------------
  struct CPlanned {
    const CSource* source;
    std::string bytes;
  };
  std::vector<CPlanned> planned;
  const std::string mobileBytes = JoinLines(newMobile);
  const std::string carrierBytes = JoinLines(carrierLines);
  const std::string designatedBytes = designated.ToBytes();
  if (mobileBytes != mobile.m_strBytes) planned.push_back({&mobile, mobileBytes});
  if (designatedBytes != designatedSource.m_strBytes) planned.push_back({&designatedSource, designatedBytes});
  // Records from the copy kept aside are written even when unchanged, but only if another source
  // is replaced as well; alone they cause no write.
  if (carrierBytes != carrier.m_strBytes || (carrierAside && !planned.empty())) {
    // Keeps the order mobile, carrier, designated: carrier goes to index 1 when mobile.txt is
    // planned, otherwise to the front.
    planned.insert(planned.begin() + (planned.empty() || planned[0].source != &mobile ? 0 : 1), {&carrier, carrierBytes});
  }
  // Returns before any file is opened for writing, with m_Written left empty.
  if (request.m_bCheck) {
    report += "--check: nothing written";
    if (!planned.empty()) {
      report += "; would replace";
      for (const CPlanned& p : planned) report += " " + p.source->m_strName;
    }
    report += "\n";
    result.m_strReport = std::move(report);
    result.m_bOk = true;
    return result;
  }
  CFileSizeSignalIgnored sizeSignal;
  std::vector<std::unique_ptr<CReplacingFile>> replacing;
  // Each new text is written out in full before the first commit. A failure here returns with
  // nothing committed, which is what the message promises.
  for (const CPlanned& p : planned) {
    auto file = std::make_unique<CReplacingFile>();
    if (!file->Open(p.source->m_strPath) || !WriteFully(file->Descriptor(), p.bytes.data(), p.bytes.size())) {
      // The file's own fault comes first; errno serves when the file object recorded none.
      const FileFault fault = file->GetFault() != FileFault::kNone ? file->GetFault() : FaultOfErrno(errno);
      return fail(DisplayName(p.source->m_strPath) + " cannot be written: " + DescribeFault(fault) +
                  "; no source was changed");
    }
    replacing.push_back(std::move(file));
  }
  // Commits run one by one, so a failure can leave earlier sources replaced. If mobile.txt is
  // committed and carrier.txt fails, the message ends in "already replaced: mobile.txt". planned
  // and replacing share the index i.
  for (std::size_t i = 0; i < replacing.size(); ++i) {
    if (!replacing[i]->Commit()) {
      std::string done;
      for (std::size_t j = 0; j < i; ++j) done += " " + planned[j].source->m_strName;
      return fail(DisplayName(planned[i].source->m_strPath) + " cannot be replaced: " +
                  DescribeFault(replacing[i]->GetFault()) +
                  (done.empty() ? std::string("; no source was changed") : "; already replaced:" + done));
    }
    result.m_Written.push_back(planned[i].source->m_strName);
  }
  // Reaching this point with nothing written means nothing was planned, as a failed commit has
  // already returned.
  if (result.m_Written.empty()) {
    report += "the sources already hold these files' data; nothing was written\n";
  } else {
    report += "replaced:";
    for (const std::string& name : result.m_Written) report += " " + name;
    report += "; the next start rebuilds the dictionary files from them\n";
  }
  result.m_strReport = std::move(report);
  result.m_bOk = true;
  return result;
}

}  // namespace numora::allocation
