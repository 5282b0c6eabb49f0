// Command routing by number. Each object that answers commands is a command
// target with a table of handlers; the router offers a command to its
// targets in order (view, document, main window, application) and the first
// that has a handler for the number runs it. A command nobody handles does
// nothing.
#pragma once

#include <functional>
#include <map>
#include <vector>

namespace numora::platform {

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;

  bool HasHandler(int command) const { return m_handlers.count(command) != 0; }
  // Runs the handler of `command`; false when this target has none.
  bool OnCmdMsg(int command);

 protected:
  void OnCommand(int command, std::function<void()> handler) { m_handlers[command] = std::move(handler); }

 private:
  std::map<int, std::function<void()>> m_handlers;
};

class CCommandRouter {
 public:
  // Targets are asked in the order they were added; they must outlive the
  // router or be removed first.
  void AddTarget(CCmdTarget* target) { m_targets.push_back(target); }
  void Clear() { m_targets.clear(); }

  // True when some target took the command.
  bool Execute(int command);
  bool IsHandled(int command) const;

 private:
  std::vector<CCmdTarget*> m_targets;
};

}  // namespace numora::platform
