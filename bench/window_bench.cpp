// Bulk harvest into the running window against the same harvest without a
// window, in one run.
//
// A generated file of 300,000 numbers (10-digit fixed-line and 11-digit
// mobile numbers under the sample's prefixes) is harvested as a dropped file
// into the main window on Qt's offscreen platform: every row goes through
// its notice to the table model and the view, and the time ends when the
// window has shown and painted the last row. The same harvest into a result
// list nobody watches is the baseline. Prints both times, their ratio (the
// window may cost at most 1.5 times the headless harvest) and the peak memory
// of the process with the window holding all the rows.
//
//   QT_QPA_PLATFORM=offscreen build/bench/window_bench [numbers]
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "harvest.h"
#include "main_frame.h"
#include "number_lookup.h"
#include "numora_doc.h"
#include "numora_view.h"
#include "tel_database.h"

using namespace numora;
using namespace numora::bench;

namespace {

std::string MakeNumbers(std::size_t count) {
  static const char* const prefixes[] = {"03", "06", "011", "045", "052", "0901", "0802", "0701", "0902", "075"};
  Random rng(300000);
  std::string text;
  text.reserve(count * 13);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string prefix = prefixes[rng.Below(std::size(prefixes))];
    const std::size_t digits = prefix.rfind("0", 0) == 0 && (prefix[1] == '9' || prefix[1] == '8' || prefix[1] == '7') ? 11 : 10;
    std::string number = prefix;
    while (number.size() < digits) number.push_back(static_cast<char>('0' + rng.Below(10)));
    text += number;
    text += "\r\n";
  }
  return text;
}

long ProcStatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

// Lets the window finish: pending rows shown, scrolled and painted.
void Settle(CMainFrame& frame) {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  frame.GetView()->viewport()->repaint();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 300000;
  QApplication app(argc, argv);

  CTelDataBase forward;
  const CTelDataBase reverse;
  const std::string sample = NUMORA_SAMPLE_DIR;
  forward.m_Carrier.LoadText(sample + "/carrier.txt");
  forward.ImportText(sample + "/ntt.txt", false);
  forward.ImportText(sample + "/mobile.txt", false);
  forward.m_Map.BuildPrefixIndex();  // as start-up does

  const std::string path = ScratchFile("numbers.txt");
  WriteFileBytes(path, MakeNumbers(count));

  // Best of three each; making and freeing the lists is outside the time.
  CNumoraDoc doc(&forward.m_Carrier);
  CMainFrame frame(doc, forward, reverse);
  frame.show();
  Settle(frame);
  int windowRows = 0;
  double window = 1e9;
  for (int run = 0; run < 3; ++run) {
    doc.OnClearList();
    Settle(frame);
    QElapsedTimer timer;
    timer.start();
    frame.OnDropFiles({path});
    Settle(frame);
    window = std::min(window, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    windowRows = frame.GetView()->model()->rowCount();
  }
  // The window runs first, so that this peak is the window's.
  const long peakKb = ProcStatusKb("VmHWM:");
  const long residentKb = ProcStatusKb("VmRSS:");

  int32_t headlessRows = 0;
  double headless = 1e9;
  for (int run = 0; run < 3; ++run) {
    CNumoraDoc doc(&forward.m_Carrier);
    CNumberLookup lookup(forward, reverse, &doc);
    QElapsedTimer timer;
    timer.start();
    HarvestFiles({path}, lookup, {});
    headless = std::min(headless, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    headlessRows = doc.GetEntryCount();
  }

  std::printf("window harvest: %zu numbers, %d rows headless, %d rows in the window\n", count, headlessRows, windowRows);
  std::printf("headless: %.3f s   window (offscreen, rows shown and painted): %.3f s\n", headless, window);
  std::printf("window / headless = %.2f (must be <= 1.5)\n", window / headless);
  std::printf("peak memory with the window holding %d rows: %.1f MB (VmHWM), %.1f MB resident after the harvest\n", windowRows,
              static_cast<double>(peakKb) / 1024.0, static_cast<double>(residentKb) / 1024.0);
  return windowRows == headlessRows && window / headless <= 1.5 ? 0 : 1;
}
