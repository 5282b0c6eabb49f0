// Bodies of the data classes in the dictionary files, and the save and load
// of one file.
#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "archive.h"
#include "carrier.h"
#include "cp932.h"
#include "dictionary_file.h"
#include "locked_file.h"
#include "messages.h"
#include "tel_database.h"
#include "tel_item.h"

namespace numora {

const CRuntimeClass CTelItem::classCTelItem{"CTelItem", kDataSchema,
                                            [] { return std::unique_ptr<CObject>(new CTelItem); }};

std::span<const CRuntimeClass* const> DictionaryFileClasses() {
  static const CRuntimeClass* const classes[] = {&CTelItem::classCTelItem};
  return classes;
}

namespace {

class CDiscardMessages : public IMessageSink {
 public:
  void ShowMessage(std::string_view) override {}
};

}  // namespace

bool IsFileSignature(std::string_view firstString) {
  return firstString.substr(0, firstString.find('\0')) == messages::kFileSignature;
}

std::string MakeInfoLine(const CFileSettings& settings) {
  const std::time_t now = settings.m_timeWritten ? *settings.m_timeWritten : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "  [%04d/%02d/%02d %02d:%02d:%02d]", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return "homepage:" + settings.m_strHomepage + " email:" + settings.m_strEmail + stamp;
}

namespace dictionary_file {

namespace {

// Smallest number of bytes one element can take in a file: what a count read
// from the file may reserve is limited by the bytes left divided by this.
constexpr uint64_t kMinCarrierBytes = 4;  // four empty strings
constexpr uint64_t kMinEntryBytes = 3;    // empty key, a reference tag

}  // namespace

std::size_t PlausibleEntries(uint64_t count, uint64_t bytesLeft) {
  return static_cast<std::size_t>(std::min(count, bytesLeft / kMinEntryBytes));
}

std::size_t PlausibleCarriers(uint64_t count, uint64_t bytesLeft) {
  return static_cast<std::size_t>(std::min(count, bytesLeft / kMinCarrierBytes));
}

void WriteHead(CArchive& ar, const CFileSettings& settings) {
  ar.WriteString(messages::kFileSignature);
  ar.WriteInt32(kFileVersion);
  ar.WriteString(MakeInfoLine(settings));
}

bool ReadSignature(CArchive& ar) { return IsFileSignature(ar.ReadString()); }

int32_t ReadVersion(CArchive& ar) { return ar.ReadInt32(); }

std::string ReadInfoLine(CArchive& ar) { return ar.ReadString(); }

void WriteCarrierCount(CArchive& ar, int32_t count) { ar.WriteInt32(count); }

int32_t ReadCarrierCount(CArchive& ar) { return ar.ReadInt32(); }

void WriteKeyCount(CArchive& ar, std::size_t count) { ar.WriteCount(static_cast<uint32_t>(count)); }

uint32_t ReadKeyCount(CArchive& ar) { return ar.ReadCount(); }

void WriteEntry(CArchive& ar, std::string_view key, const CTelItem& list) {
  ar.WriteString(key);
  ar.WriteObject(&list);
}

std::string_view ReadKey(CArchive& ar, std::string& scratch) { return ar.ReadStringView(scratch); }

void ReadValueList(CArchive& ar, CTelItem& list) {
  // A null reference would leave the key without a list, and a reference
  // back would share one list between keys.
  if (!ar.ReadObjectInto(list)) throw CArchiveException(CArchiveException::kBadData, ar.GetFilePath());
}

}  // namespace dictionary_file

void CCarrierItem::Exchange(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(m_strCode);
    ar.WriteString(m_strName);
    ar.WriteString(m_strData);
    ar.WriteString(m_strMailDomain);
  } else {
    m_strCode = ar.ReadString();
    m_strName = ar.ReadString();
    m_strData = ar.ReadString();
    m_strMailDomain = ar.ReadString();
  }
}

void CCarrier::Exchange(CArchive& ar) {
  if (ar.IsStoring()) {
    dictionary_file::WriteCarrierCount(ar, GetCount());
    for (CCarrierItem& item : m_Items) item.Exchange(ar);
    return;
  }
  const int32_t count = dictionary_file::ReadCarrierCount(ar);
  RemoveAll();
  if (count < 1) return;
  m_Items.reserve(dictionary_file::PlausibleCarriers(static_cast<uint64_t>(count), ar.GetBytesLeft()));
  for (int32_t i = 0; i < count; ++i) {
    CCarrierItem item;
    item.Exchange(ar);
    Add(std::move(item));
  }
}

void CTelItem::Exchange(CArchive& ar) {
  // Values are stored with their characters in reverse order.
  if (ar.IsStoring()) {
    ar.WriteInt32(GetCount());
    for (std::string_view value : m_Values) ar.WriteString(cp932::ReverseChars(value));
    return;
  }
  const int32_t count = ar.ReadInt32();
  if (count < 1) return;
  // Each value goes from the archive's buffer straight into the list, turned
  // round on the way.
  std::string scratch;
  for (int32_t i = 0; i < count; ++i) {
    const std::string_view value = ar.ReadStringView(scratch);
    cp932::ReverseCharsTo(value, m_Values.AppendUninitialized(value.size()));
  }
}

void CMapStringToOb::Exchange(CArchive& ar) {
  if (ar.IsStoring()) {
    dictionary_file::WriteKeyCount(ar, GetCount());
    ForEachInBucketOrder(
        [&](std::string_view key, const CTelItem& item) { dictionary_file::WriteEntry(ar, key, item); });
    return;
  }
  const uint32_t count = dictionary_file::ReadKeyCount(ar);
  const std::size_t plausible = dictionary_file::PlausibleEntries(count, ar.GetBytesLeft());
  ar.ReserveObjects(plausible + 1);
  auto readList = [&ar](CTelItem& item) { dictionary_file::ReadValueList(ar, item); };
  std::string scratch;
  if (!IsEmpty()) {
    Reserve(GetCount() + plausible);
    for (uint32_t i = 0; i < count; ++i) {
      const std::string key(dictionary_file::ReadKey(ar, scratch));  // the view goes with the next read
      CTelItem item;
      readList(item);
      SetAt(key, std::move(item));
    }
    return;
  }
  // Into an empty map (every start-up) each list is read straight into its
  // entry. A fault keeps the entries read before it.
  CBulkLoad load(*this, plausible);
  for (uint32_t i = 0; i < count; ++i) load.Append(dictionary_file::ReadKey(ar, scratch), readList);
  load.Finish();
}

void CTelDataBase::Exchange(CArchive& ar) {
  CDiscardMessages discard;
  ExchangeFile(ar, discard);
}

bool CTelDataBase::ExchangeFile(CArchive& ar, IMessageSink& sink, const CFileSettings& settings) {
  if (ar.IsStoring()) {
    dictionary_file::WriteHead(ar, settings);
    m_Carrier.Exchange(ar);
    m_Map.Exchange(ar);
    return true;
  }
  if (!dictionary_file::ReadSignature(ar)) {
    sink.ShowMessage(messages::kMsgBadSignature);
    return false;
  }
  if (!dictionary_file::IsReadableVersion(dictionary_file::ReadVersion(ar))) {
    sink.ShowMessage(messages::kMsgOldFormat);
    return false;
  }
  dictionary_file::ReadInfoLine(ar);  // for people reading the file
  m_Carrier.Exchange(ar);
  m_Map.Exchange(ar);
  return true;
}

namespace {

// The one boundary between what reading or writing a dictionary file can
// raise and the results of SaveFile and LoadFile: archive faults and lengths
// beyond what can be held are damage, errors of the file itself keep their
// cause, and want of memory is named as such.
template <class Work>
FileFault CatchFileFaults(Work&& work) {
  try {
    work();
    return FileFault::kNone;
  } catch (const CArchiveException&) {
    return FileFault::kDamaged;
  } catch (const CFileException& e) {
    return FaultOfErrno(e.m_nErrno);
  } catch (const std::length_error&) {
    return FileFault::kDamaged;
  } catch (const std::bad_alloc&) {
    return FileFault::kNoMemory;
  }
}

}  // namespace

int32_t CTelDataBase::SaveFile(const std::string& fileName, IMessageSink& sink, const CFileSettings& settings,
                               FileFault* fault) {
  // A file size limit refuses the write instead of killing the process.
  const CFileSizeSignalIgnored sizeLimitRefuses;
  CReplacingFile file;
  FileFault why = FileFault::kNone;
  if (!file.Open(fileName)) {
    why = file.GetFault();
  } else {
    why = CatchFileFaults([&] {
      CFdFile out(file.Descriptor(), fileName);
      CArchive ar(out, CArchive::kStore, DictionaryFileClasses());
      ExchangeFile(ar, sink, settings);
      ar.Close();
    });
    if (why == FileFault::kNone && !file.Commit()) why = file.GetFault();
    file.Abandon();
  }
  if (fault != nullptr) *fault = why;
  if (why == FileFault::kNone) return 1;
  sink.ShowMessage(messages::kMsgSaveFailed);
  return 0;
}

int32_t CTelDataBase::LoadFile(const std::string& fileName, IMessageSink& sink, FileFault* fault) {
  CLockedFile file;
  FileFault why = FileFault::kNone;
  bool accepted = true;
  if (!file.Open(fileName, CLockedFile::Mode::kRead)) {
    why = file.GetFault();
  } else {
    why = CatchFileFaults([&] {
      CFdFile in(file.Descriptor(), fileName);
      CArchive ar(in, CArchive::kLoad, DictionaryFileClasses());
      accepted = ExchangeFile(ar, sink);
      ar.Close();
    });
  }
  if (fault != nullptr) *fault = why != FileFault::kNone ? why : accepted ? FileFault::kNone : FileFault::kRejected;
  return why == FileFault::kNone ? 1 : 0;
}

}  // namespace numora
