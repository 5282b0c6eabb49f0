// One QAction per command of the command table, with the row's menu text,
// status-bar prompt, tooltip, toolbar image and check mark. The menu bar,
// the toolbar and the accelerator filter share these actions; each
// command's owner connects its action to the one handler that answers it.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "command_table.h"

class QAction;
class QMenuBar;
class QObject;
class QToolBar;

namespace numora {

class CCommandActions {
 public:
  // The actions are children of `parent`.
  explicit CCommandActions(QObject* parent);

  // The action of command `command`; null for a number the table lacks.
  QAction* Get(int command) const;

  // Every handler connected from now on runs through `guard` (which calls
  // it): the one place where a command starts.
  void SetCommandGuard(std::function<void(const std::function<void()>& handler)> guard) {
    m_guard = std::move(guard);
  }

  // Runs `handler` (on `context`'s thread, while `context` lives) whenever the
  // command's action is triggered. `owner` must be the row's owner, and a
  // command is connected once.
  void Connect(int command, commands::Owner owner, const QObject* context, std::function<void()> handler);
  // Commands whose row names an owner that has not connected them.
  std::vector<int> Unconnected() const;

  void FillMenuBar(QMenuBar* bar) const;
  void FillToolBar(QToolBar* bar) const;

 private:
  std::map<int, QAction*> m_actions;
  std::map<int, bool> m_connected;
  std::function<void(const std::function<void()>&)> m_guard;
};

}  // namespace numora
