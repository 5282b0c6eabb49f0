// The import of the ministry's number-allocation files into the sources of
// a data directory: mobile.txt gets every designated block of the kinds
// given, carrier.txt a record per carrier and kind, designated.txt the
// designated blocks and each kind's date. Kinds that were not among the
// files keep their lines as they are.
//
// All or nothing: every file is read and checked first; only then is each
// source whose bytes change replaced, through CReplacingFile, and a failure
// before the first replacement leaves every source as it was. Importing the
// same files again changes nothing.
#pragma once

#include <string>
#include <vector>

#include "allocation_layout.h"
#include "spreadsheet.h"

namespace numora::allocation {

struct CImportResult {
  bool m_bOk = false;
  // Why nothing was written (CP932): the file's name, then what is wrong.
  std::string m_strError;
  // What the import found and did (CP932 lines), also with m_bCheck.
  std::string m_strReport;
  std::vector<std::string> m_Written;  // the sources replaced, by name
};

struct CImportRequest {
  std::vector<std::string> m_Paths;  // the allocation files (.xls, .xlsx, .csv)
  std::string m_strDir = ".";        // the data directory
  bool m_bCheck = false;             // report only; write nothing
  CSheetLimits m_Limits;
};

CImportResult ImportAllocationFiles(const CImportRequest& request);

// The plain words on number portability that every report ends with (CP932).
std::string PortabilityNote();

}  // namespace numora::allocation
