// Typing into the number box of a loaded window: the time from each key
// press to the list model updated and the view repainted.
//
// The main window runs on Qt's offscreen platform with dictionaries of
// 1,000,000 generated keys each (forward: keys of 2 to 10 digits with the
// sample's region names, plus the sample's sources; reverse: the same pairs
// turned round) and 300,000 rows already in the list. 2,000 keys go to the
// number box as real key events in a fixed random order: digits, BackSpace,
// and select-all followed by Delete (one step). Each step's time runs from
// the first key press until the idle poll has looked the text up, the rows
// it added are in the table model and the view has been painted again.
// Prints the median and the 99th percentile (at most 16 ms: one frame), the
// same of the processor time the steps took, and checks the rows against
// the same texts looked up without a window.
//
//   QT_QPA_PLATFORM=offscreen build/bench/keystroke_bench [keys]
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include <time.h>

#include "bench_support.h"
#include "main_frame.h"
#include "number_lookup.h"
#include "numora_doc.h"
#include "numora_view.h"
#include "result_model.h"
#include "tel_database.h"

using namespace numora;
using namespace numora::bench;

namespace {

// `count` pairs of distinct keys of 2 to 10 digits, each with a region name.
std::string MakeDistinctKeySource(std::size_t count) {
  const std::vector<std::string>& names = RegionNames();
  Random rng(1000000);
  std::unordered_set<std::string> seen;
  seen.reserve(count);
  std::string out;
  out.reserve(count * 20);
  char digits[10] = {'0'};
  while (seen.size() < count) {
    const std::size_t length = 2 + rng.Below(9);
    for (std::size_t d = 1; d < length; ++d) digits[d] = static_cast<char>('0' + rng.Below(10));
    const std::string_view key(digits, length);
    if (!seen.emplace(key).second) continue;
    out += key;
    out += ',';
    out += names[rng.Below(names.size())];
    out += "\r\n";
  }
  return out;
}

enum class Step { kDigit, kBackSpace, kClear };

// The fixed order of the steps: mostly digits, a number rarely grows past
// eleven digits before it is cleared.
struct Keystroke {
  Step step;
  char digit;
};
std::vector<Keystroke> MakeSteps(std::size_t count) {
  Random rng(2000);
  std::vector<Keystroke> steps;
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t roll = rng.Below(100);
    Step step = roll < 75 ? Step::kDigit : roll < 92 ? Step::kBackSpace : Step::kClear;
    if (length >= 12) step = Step::kClear;
    if (length == 0 && step != Step::kDigit) step = Step::kDigit;
    // A number is typed from its leading 0.
    const char digit = length == 0 ? '0' : static_cast<char>('0' + rng.Below(10));
    steps.push_back({step, digit});
    length = step == Step::kDigit ? length + 1 : step == Step::kBackSpace ? length - 1 : 0;
  }
  return steps;
}

// Until the idle poll has run and the rows it added are in the model.
void Settle(CMainFrame& frame) {
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  frame.GetView()->GetModel().ShowPendingRows();
}

// Processor time of every thread of the process: Qt's painter hands large
// fills to its thread pool.
double ProcessCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::size_t keyCount = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
  QApplication app(argc, argv);

  const std::string sample = NUMORA_SAMPLE_DIR;
  const std::string source = ScratchFile("keys.txt");
  WriteFileBytes(source, MakeDistinctKeySource(1000000));
  CTelDataBase forward, reverse;
  forward.m_Carrier.LoadText(sample + "/carrier.txt");
  reverse.m_Carrier.LoadText(sample + "/carrier.txt");
  forward.ImportText(source, false);
  forward.ImportText(sample + "/ntt.txt", false);
  forward.ImportText(sample + "/mobile.txt", false);
  reverse.ImportText(source, true);
  forward.m_Map.BuildPrefixIndex();  // as start-up does

  CNumoraDoc doc(&forward.m_Carrier);
  {
    const std::vector<std::string>& names = RegionNames();
    Random rng(300000);
    char number[10] = {'0'};
    for (int i = 0; i < 300000; ++i) {
      for (int d = 1; d < 10; ++d) number[d] = static_cast<char>('0' + rng.Below(10));
      doc.AddEntry(std::string_view(number, 10), names[rng.Below(names.size())], {});
    }
  }
  CMainFrame frame(doc, forward, reverse);
  frame.show();
  frame.activateWindow();
  QComboBox& box = *frame.GetNumberBox();
  box.setFocus();
  Settle(frame);
  frame.GetView()->viewport()->repaint();
  const int rowsBefore = doc.GetEntryCount();

  const std::vector<Keystroke> steps = MakeSteps(keyCount);
  std::vector<double> ms;
  std::vector<std::string> texts;  // the box after each step
  std::vector<double> cpuMs;
  ms.reserve(steps.size());
  cpuMs.reserve(steps.size());
  int notCleared = 0;  // select-all and Delete that left text in the box
  for (const Keystroke& key : steps) {
    QElapsedTimer timer;
    timer.start();
    const double cpu0 = ProcessCpuSeconds();
    switch (key.step) {
      case Step::kDigit: QTest::keyClick(&box, key.digit); break;
      case Step::kBackSpace: QTest::keyClick(&box, Qt::Key_Backspace); break;
      case Step::kClear:
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_Delete);
        break;
    }
    Settle(frame);
    frame.GetView()->viewport()->repaint();
    ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    cpuMs.push_back((ProcessCpuSeconds() - cpu0) * 1e3);
    texts.push_back(box.currentText().toStdString());
    if (key.step == Step::kClear && !texts.back().empty()) ++notCleared;
  }
  const int windowRows = doc.GetEntryCount() - rowsBefore;
  const int modelRows = frame.GetView()->model()->rowCount();

  // The same texts, looked up without a window.
  CNumoraDoc headless(&forward.m_Carrier);
  CNumberLookup lookup(forward, reverse, &headless);
  for (const std::string& text : texts) lookup.LiveLookup(text);

  const double p50 = Percentile(ms, 0.50), p99 = Percentile(ms, 0.99);
  std::printf("keystrokes: %zu steps into the number box, %d rows in the list before, %d rows added (%d without a window)\n",
              steps.size(), rowsBefore, windowRows, headless.GetEntryCount());
  std::printf("dictionaries from 1,000,000 generated pairs and the sample: %d forward keys, %d reverse keys\n", static_cast<int>(forward.m_Map.GetCount()),
              static_cast<int>(reverse.m_Map.GetCount()));
  std::printf("key press to model updated and view painted: p50 %.2f ms, p99 %.2f ms, max %.2f ms (p99 must be <= 16)\n",
              p50, p99, *std::max_element(ms.begin(), ms.end()));
  // On a machine busy with other work the time above includes the waits for
  // a processor; this one does not.
  std::printf("processor time of the same steps (all threads): p50 %.2f ms, p99 %.2f ms\n", Percentile(cpuMs, 0.5),
              Percentile(cpuMs, 0.99));
  const bool rowsAgree = windowRows == headless.GetEntryCount() && modelRows == doc.GetEntryCount();
  if (!rowsAgree) std::printf("the window's rows differ from the lookups without a window\n");
  if (notCleared != 0) std::printf("%d select-all and Delete left text in the box\n", notCleared);
  return rowsAgree && notCleared == 0 && p99 <= 16.0 ? 0 : 1;
}
