// What the lookups write rows into: the result list of the application, or a
// stream that hands each row on at once (bulk output on a terminal).
#pragma once

#include <cstdint>
#include <string_view>

namespace numora {

class CCarrier;
struct CEntryClass;

class CResultList {
 public:
  virtual ~CResultList() = default;
  // Appends a row (classified by the list); returns the number of rows so far.
  virtual int32_t AddEntry(std::string_view number, std::string_view name, std::string_view data) = 0;
  // The same row, classified already as `cls` by the carrier table
  // `classifiedBy` (ClassifyEntryTexts from no kind): a list that would
  // classify it by that same table may take the class as it is.
  virtual int32_t AddClassifiedEntry(std::string_view number, std::string_view name, std::string_view data,
                                     const CEntryClass& /*cls*/, const CCarrier* /*classifiedBy*/) {
    return AddEntry(number, name, data);
  }
  // Gives the bottom-most row whose number is `oldNumber` the number
  // `newNumber`; false when no row has that number.
  virtual bool UpdateEntry(std::string_view oldNumber, std::string_view newNumber) = 0;

  // Rows added from here to EndSharedData whose data is `text` itself (the
  // same bytes at the same place: the line a harvest is working on) may
  // share one stored copy of it. `text` stays in place and unchanged until
  // then. A list that keeps no rows ignores this.
  virtual void BeginSharedData(std::string_view /*text*/) {}
  virtual void EndSharedData() {}
};

// Shares one text among the rows added while it lives (BeginSharedData and
// EndSharedData on `list`, which may be null).
class CSharedDataScope {
 public:
  CSharedDataScope(CResultList* list, std::string_view text) : m_pList(list) {
    if (m_pList != nullptr) m_pList->BeginSharedData(text);
  }
  ~CSharedDataScope() {
    if (m_pList != nullptr) m_pList->EndSharedData();
  }
  CSharedDataScope(const CSharedDataScope&) = delete;
  CSharedDataScope& operator=(const CSharedDataScope&) = delete;

 private:
  CResultList* m_pList;
};

}  // namespace numora
