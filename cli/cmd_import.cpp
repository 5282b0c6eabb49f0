// numora-cli import: the ministry's number-allocation files into the sources.
#include "allocation_import.h"
#include "cli_commands.h"

namespace numora::cli {

std::string ImportHelp() {
  return
    "usage: numora-cli import [--dir DIR] [--check] [--cp932] FILE...\n"
    "Reads the number-allocation files of the Ministry of Internal Affairs and\n"
    "Communications (.xls, .xlsx, or CSV saved from them; the layout is found\n"
    "from the header row, never from the file's name) and brings the sources\n"
    "in DIR up to date: mobile.txt gets every designated block of the kinds\n"
    "given, carrier.txt a record per carrier and kind, designated.txt the\n"
    "designated blocks and each file's date. Kinds not among the files keep\n"
    "their lines. Legal names are matched to carrier codes through\n"
    "carrier_names.txt in DIR. A report goes to standard error.\n"
    "Every source is replaced only when all the files were read; the next\n"
    "start rebuilds the dictionary files.\n"
    "  --check  print the report and write nothing.\n"
    "The carrier shown is the carrier the block was designated to: since\n"
    "number portability (mobile since 2006, fixed lines both ways since\n"
    "January 2025) a number may be served by another carrier now.\n"
    "Exit status 2 when a file cannot be read or is not an allocation file;\n"
    "no source is then changed.\n";
}

// Arguments and directory are checked before the importer is called, so a usage mistake ends the
// command before any allocation file is read.
int RunImport(const Args& args) {
  if (args.positional.empty()) throw UsageError("import needs at least one FILE");
  RequireReadableDir(args.Dir());
  allocation::CImportRequest request;
  request.m_Paths = args.positional;
  request.m_strDir = args.Dir();
  // --check travels inside the request: whether anything is written is settled by the importer,
  // and the code below treats a check and a real import alike.
  request.m_bCheck = args.Has("--check");
  const allocation::CImportResult result = allocation::ImportAllocationFiles(request);
  // --cp932 is applied to standard error because the report and the error message both go there.
  Output err(args.Has("--cp932"), stderr);
  // A failed import comes back as m_bOk false rather than as an exception. Its message is shown in
  // place of the report, with the program's name before it and the line end added here.
  if (!result.m_bOk) {
    err.Plain("numora-cli: ");
    err.Text(result.m_strError);
    err.Plain("\n");
    err.Flush();
    return kExitUsage;
  }
  err.Text(result.m_strReport);
  err.Flush();
  return kExitOk;
}

}  // namespace numora::cli
