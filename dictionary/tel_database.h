// One dictionary: its own carrier table and the map from key text to value
// list. The forward dictionary maps number prefixes to region names or
// carrier codes; the reverse dictionary maps those back to prefixes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "carrier.h"
#include "map_string_to_ob.h"
#include "message_sink.h"
#include "object.h"
#include "startup_options.h"
#include "tel_item.h"

namespace numora {

class CTelDataBase : public CObject {
 public:
  static const CRuntimeClass classCTelDataBase;
  const CRuntimeClass* GetRuntimeClass() const override { return &classCTelDataBase; }
  // The whole dictionary file, with messages dropped and default settings.
  void Exchange(CArchive& ar) override;
  // Writes the whole file to a storing archive, or reads it from a loading
  // one. A file with a foreign signature or a version below 120 is rejected
  // with its message (through `sink`) and the dictionary is left as it was;
  // the result is false then, true otherwise. Archive faults reach the
  // caller, with what was read before them kept.
  bool ExchangeFile(CArchive& ar, IMessageSink& sink, const CFileSettings& settings = {});

  // Writes the dictionary file `fileName`: into a temporary file beside it,
  // flushed to the device and then renamed over it, so a failed save keeps
  // the previous file. 1 when written; 0 after showing the save-failed
  // message, with the cause in `fault` when given.
  int32_t SaveFile(const std::string& fileName, IMessageSink& sink, const CFileSettings& settings = {},
                   FileFault* fault = nullptr);
  // Reads the dictionary file `fileName` into this dictionary. 1 when it was
  // opened and read (a rejected file included, `fault` kRejected); 0,
  // silently, when it cannot be opened or an archive fault, a read error or
  // want of memory ended the reading, with the cause in `fault` when given.
  int32_t LoadFile(const std::string& fileName, IMessageSink& sink, FileFault* fault = nullptr);

  // Start-up: with a non-empty carrier.txt in the directory, build from
  // ntt.txt and mobile.txt and save the dictionary file (unless told not to);
  // otherwise load the dictionary file. Then add user.txt in both cases.
  // 1 when the dictionary is ready, 0 when not; `report`, when given, says
  // what was done and why it fell short.
  int32_t InitForward(IMessageSink& sink, const CStartupOptions& options = {}, CStartupReport* report = nullptr);
  int32_t InitReverse(IMessageSink& sink, const CStartupOptions& options = {}, CStartupReport* report = nullptr);

  // The list stored under exactly `key` (no prefix matching), or null.
  const CTelItem* Lookup(std::string_view key) const { return m_Map.Lookup(key); }

  // Adds the pairs of a text file (lines of at least two fields). Forward:
  // field 0 is the key and field 1 the value; reverse: the other way round.
  // A present key gets the value appended, duplicates included. Returns the
  // number of lines of the file (0 for a missing or empty one); `fault`, when
  // given, says why a file could not be read. `changedValue`, when given, is
  // set to whether a value of the pairs is one the dictionary file cannot
  // give back as it is (cp932::ReverseCharsRoundTrips), found on the way.
  int32_t ImportText(const std::string& fileName, bool reverse, FileFault* fault = nullptr,
                     bool* changedValue = nullptr);
  // The same over lines already read.
  void ImportLines(const class CTextLines& lines, bool reverse);

  CCarrier m_Carrier;
  CMapStringToOb m_Map;

 private:
  class CPairImporter;
};

}  // namespace numora
