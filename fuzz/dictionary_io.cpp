/*
 * Saves and loads go through an archive over a memory file, and messages gather in a local list
 * that only loading examines, to tell a rejection from a full read.
 */
#include "dictionary_io.h"

#include "archive.h"
#include "dictionary_file.h"
#include "message_sink.h"

namespace numora::fuzz {

std::string SaveDictionaryBytes(CTelDataBase& db) {
  CMemFile file;
  CArchive ar(file, CArchive::kStore, DictionaryFileClasses());
  CMessageList sink;
  CFileSettings settings;
  settings.m_timeWritten = 0;
  db.ExchangeFile(ar, sink, settings);
  // Closed before the bytes are taken, so nothing the archive may still hold is left out.
  ar.Close();
  return file.Written();
}

LoadOutcome LoadDictionaryBytes(std::string_view bytes, CTelDataBase& db) {
  CMemFile file(bytes);
  CMessageList sink;
  // Opening and closing the archive count as reading too; exceptions of other types pass to the
  // caller.
  try {
    CArchive ar(file, CArchive::kLoad, DictionaryFileClasses());
    db.ExchangeFile(ar, sink);
    ar.Close();
  } catch (const CArchiveException&) {
    return LoadOutcome::kFault;
  }
  return sink.m_Messages.empty() ? LoadOutcome::kRead : LoadOutcome::kRejected;
}

int32_t StartWithoutWriting(CTelDataBase& db, const std::string& dir, bool reverse, CStartupReport* report) {
  CMessageList sink;
  CStartupOptions options;
  options.m_strDir = dir;
  options.m_bWriteFile = false;
  return reverse ? db.InitReverse(sink, options, report) : db.InitForward(sink, options, report);
}

}  // namespace numora::fuzz
