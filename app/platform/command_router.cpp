#include "command_router.h"

namespace numora::platform {

bool CCmdTarget::OnCmdMsg(int command) {
  const auto it = m_handlers.find(command);
  if (it == m_handlers.end()) return false;
  // A copy: the handler may replace the table (or end the target's run).
  const std::function<void()> handler = it->second;
  handler();
  return true;
}

bool CCommandRouter::Execute(int command) {
  // A copy: a handler may close the window whose targets are listed here.
  const std::vector<CCmdTarget*> targets = m_targets;
  for (CCmdTarget* target : targets) {
    if (target->OnCmdMsg(command)) return true;
  }
  return false;
}

bool CCommandRouter::IsHandled(int command) const {
  for (const CCmdTarget* target : m_targets) {
    if (target->HasHandler(command)) return true;
  }
  return false;
}

}  // namespace numora::platform
