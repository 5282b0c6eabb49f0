#include "accelerator_filter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "command_table.h"

namespace numora::platform {

CAcceleratorFilter::CAcceleratorFilter(QWidget* mainWindow, std::function<QAction*(int)> actionOf)
    : QObject(mainWindow), m_pMainWindow(mainWindow), m_actionOf(std::move(actionOf)) {
  QCoreApplication::instance()->installEventFilter(this);
}

CAcceleratorFilter::~CAcceleratorFilter() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

int CAcceleratorFilter::CommandForKey(const QKeyEvent& key) { return CommandForKey(key.keyCombination()); }

int CAcceleratorFilter::CommandForKey(QKeyCombination key) {
  // Ctrl+Shift+C is not Ctrl+C: the modifiers must be exactly the entry's.
  // The keypad and group-switch flags say where the key is, not which
  // modifier is held, and count for nothing; with Meta held no entry
  // matches.
  constexpr Qt::KeyboardModifiers kHeld = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  return commands::CommandForKey(QKeyCombination(key.keyboardModifiers() & kHeld, key.key()));
}

bool CAcceleratorFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // An action's shortcut is only shown: the key went through the table
  // (below) or is no key of it.
  if (type == QEvent::Shortcut && qobject_cast<QAction*>(watched) != nullptr && watched->parent() == m_pMainWindow) {
    return true;
  }
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != m_pMainWindow || QApplication::activeModalWidget() != nullptr) {
    return false;
  }
  const int command = CommandForKey(*static_cast<QKeyEvent*>(event));
  if (command == 0) return false;
  if (type == QEvent::ShortcutOverride) {
    // Claims the key, so that no shortcut of a control takes it; the key
    // press that follows runs the command.
    event->accept();
    return true;
  }
  if (QAction* action = m_actionOf(command)) action->trigger();
  return true;
}

}  // namespace numora::platform
