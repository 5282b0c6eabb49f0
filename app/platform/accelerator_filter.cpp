#include "accelerator_filter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "command_table.h"

namespace numora::platform {

namespace {

using namespace numora::commands;

// The virtual-key code of a Qt key, or 0 when the table cannot name it.
int VirtualKey(int qtKey) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_F1: return VK_F1;
    case Qt::Key_F6: return VK_F6;
    default: return 0;
  }
}

int Flags(Qt::KeyboardModifiers modifiers) {
  int flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= FSHIFT;
  if (modifiers & Qt::ControlModifier) flags |= FCONTROL;
  if (modifiers & Qt::AltModifier) flags |= FALT;
  return flags;
}

}  // namespace

CAcceleratorFilter::CAcceleratorFilter(QWidget* mainWindow, std::function<QAction*(int)> actionOf)
    : QObject(mainWindow), m_pMainWindow(mainWindow), m_actionOf(std::move(actionOf)) {
  QCoreApplication::instance()->installEventFilter(this);
}

CAcceleratorFilter::~CAcceleratorFilter() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

int CAcceleratorFilter::CommandForKey(const QKeyEvent& key) { return CommandForKey(key.keyCombination()); }

int CAcceleratorFilter::CommandForKey(QKeyCombination key) {
  const int vk = VirtualKey(key.key());
  if (vk == 0) return 0;
  // Ctrl+Shift+C is not Ctrl+C: the modifiers must be exactly the entry's.
  // Letters on a keypad or with Meta held are no entries either.
  if (key.keyboardModifiers() & Qt::MetaModifier) return 0;
  return numora::commands::CommandForKey(Flags(key.keyboardModifiers()), vk);
}

QKeySequence CAcceleratorFilter::KeySequenceOf(const Key& key) {
  int qtKey = 0;
  if (key.key >= 'A' && key.key <= 'Z') {
    qtKey = Qt::Key_A + (key.key - 'A');
  } else {
    switch (key.key) {
      case VK_BACK: qtKey = Qt::Key_Backspace; break;
      case VK_INSERT: qtKey = Qt::Key_Insert; break;
      case VK_DELETE: qtKey = Qt::Key_Delete; break;
      case VK_F1: qtKey = Qt::Key_F1; break;
      case VK_F6: qtKey = Qt::Key_F6; break;
      default: return {};
    }
  }
  Qt::KeyboardModifiers modifiers;
  if (key.flags & FSHIFT) modifiers |= Qt::ShiftModifier;
  if (key.flags & FCONTROL) modifiers |= Qt::ControlModifier;
  if (key.flags & FALT) modifiers |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(qtKey)));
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
