#include "command_actions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "accelerator_filter.h"
#include "row_icons.h"
#include "text_codec.h"

namespace numora {

using namespace numora::commands;
using platform::FromUtf8;

CCommandActions::CCommandActions(QObject* parent) {
  for (const Command& row : Commands()) {
    // The text after the tab is the key name the menu sets at the right. It
    // becomes the action's shortcut, which the menu shows there and screen
    // readers read as the item's key (not as part of its name); a row that
    // names no key shows its first key. The keys themselves are the
    // accelerator filter's: it runs them, and no shortcut of an action ever
    // fires, so that a key name in a menu text (Ctrl+R) runs nothing of
    // itself.
    const std::string_view text = row.text;
    const std::size_t tab = text.find('\t');
    auto* action = new QAction(FromUtf8(text.substr(0, tab)), parent);
    if (tab != std::string_view::npos) {
      action->setShortcut(QKeySequence::fromString(FromUtf8(text.substr(tab + 1)), QKeySequence::PortableText));
    } else if (IsKey(row.keys[0])) {
      action->setShortcut(QKeySequence(row.keys[0]));
    }
    // A toolbar button is named by its tooltip, without the access key.
    if (!TooltipOf(row).empty()) action->setIconText(FromUtf8(TooltipOf(row)));
    action->setStatusTip(FromUtf8(PromptOf(row)));
    action->setToolTip(FromUtf8(TooltipOf(row)));
    action->setIcon(ToolbarImage(row.id));
    action->setIconVisibleInMenu(false);
    action->setCheckable(row.checkable);
    m_actions[row.id] = action;
  }
}

QAction* CCommandActions::Get(int command) const {
  const auto it = m_actions.find(command);
  return it == m_actions.end() ? nullptr : it->second;
}

void CCommandActions::Connect(int command, Owner owner, const QObject* context, std::function<void()> handler) {
  const Command* row = FindCommand(command);
  Q_ASSERT(row != nullptr && row->owner == owner && !m_connected[command]);
  if (row == nullptr || row->owner != owner || m_connected[command]) return;
  m_connected[command] = true;
  QObject::connect(Get(command), &QAction::triggered, context,
                   [handler = std::move(handler), guard = m_guard] { guard ? guard(handler) : handler(); });
}

std::vector<int> CCommandActions::Unconnected() const {
  std::vector<int> missing;
  for (const Command& row : Commands()) {
    const auto it = m_connected.find(row.id);
    if (row.owner != Owner::kNobody && (it == m_connected.end() || !it->second)) missing.push_back(row.id);
  }
  return missing;
}

void CCommandActions::FillMenuBar(QMenuBar* bar) const {
  const auto titles = MenuTitles();
  for (int menu = 0; menu < static_cast<int>(titles.size()); ++menu) {
    QMenu* popup = bar->addMenu(FromUtf8(titles[static_cast<std::size_t>(menu)]));
    // A highlighted menu title shows no prompt.
    popup->menuAction()->setStatusTip(" ");
    for (const Command& row : Commands()) {
      if (row.menu != menu) continue;
      if (row.separatorBefore) popup->addSeparator();
      // The recent-file row is a submenu; its owner fills it.
      if (row.id == ID_FILE_MRU_FILE1 && Get(row.id)->menu() == nullptr) Get(row.id)->setMenu(new QMenu(popup));
      popup->addAction(Get(row.id));
    }
  }
}

void CCommandActions::FillToolBar(QToolBar* bar) const {
  for (const int command : ToolbarButtons()) {
    if (command == 0) {
      bar->addSeparator();
    } else {
      bar->addAction(Get(command));
    }
  }
}

}  // namespace numora
