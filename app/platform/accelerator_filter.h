// The accelerator table applied before any control sees the key: every key
// pressed in the main window (the number box included) is matched against
// the table first, and a match runs its command instead of reaching the
// focused control. Keys in other windows (dialogs, drop-down lists) pass.
#pragma once

#include <QKeyCombination>
#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace numora::platform {

class CAcceleratorFilter : public QObject {
 public:
  CAcceleratorFilter(QWidget* mainWindow, std::function<void(int command)> execute);
  ~CAcceleratorFilter() override;

  // The command of the key, or 0 when the table has none for it.
  static int CommandForKey(const QKeyEvent& key);
  static int CommandForKey(QKeyCombination key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_pMainWindow;
  std::function<void(int)> m_execute;
};

}  // namespace numora::platform
