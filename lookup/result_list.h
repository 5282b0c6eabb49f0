// What the lookups write rows into: the result list of the application, or a
// stream that hands each row on at once (bulk output on a terminal).
#pragma once

#include <cstdint>
#include <string_view>

namespace numora {

class CResultList {
 public:
  virtual ~CResultList() = default;
  // Appends a row (classified by the list); returns the number of rows so far.
  virtual int32_t AddEntry(std::string_view number, std::string_view name, std::string_view data) = 0;
  // Gives the bottom-most row whose number is `oldNumber` the number
  // `newNumber`; false when no row has that number.
  virtual bool UpdateEntry(std::string_view oldNumber, std::string_view newNumber) = 0;
};

}  // namespace numora
