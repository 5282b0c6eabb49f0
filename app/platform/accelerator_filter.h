// The accelerator table applied before any control sees the key: every key
// pressed in the main window (the number box included) is matched against
// the command table's keys first, and a match triggers its command's action
// instead of reaching the focused control. Keys in other windows (dialogs,
// drop-down lists) pass. The actions carry the keys their menu items name as
// shortcuts, to be shown and read out; the filter lets none of those fire,
// so that a key runs only what the table says.
#pragma once

#include <QKeyCombination>
#include <QObject>
#include <functional>

#include "command_table.h"

class QAction;
class QKeyEvent;
class QWidget;

namespace numora::platform {

class CAcceleratorFilter : public QObject {
 public:
  // `actionOf` gives the action of a command number (null: the key is
  // claimed and does nothing).
  CAcceleratorFilter(QWidget* mainWindow, std::function<QAction*(int command)> actionOf);
  ~CAcceleratorFilter() override;

  // The command of the key, or 0 when the table has none for it.
  static int CommandForKey(const QKeyEvent& key);
  static int CommandForKey(QKeyCombination key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_pMainWindow;
  std::function<QAction*(int)> m_actionOf;
};

}  // namespace numora::platform
