// Idle processing: a callback that runs once the event queue has become
// empty after an event that counts (input, focus and window activation; a
// mouse move that did not move, paints and timers do not count). It runs
// from the event loop itself, outside any event handler, so what it does
// cannot re-enter the handler that caused it.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <functional>

namespace numora::platform {

// The user's own input: keys, mouse buttons, the wheel, input methods, context
// menus, shortcuts, touch and tablet. It counts for idle processing, and the
// window holds it back while files are read; a mouse move is left to each,
// since only one that moves counts.
bool IsUserInputEvent(QEvent::Type type);

class CIdlePoller : public QObject {
 public:
  // Watches every event of the application from now on.
  explicit CIdlePoller(std::function<void()> onIdle, QObject* parent = nullptr);
  ~CIdlePoller() override;

  // Asks for one more idle call, as a counted event would.
  void Arm();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> m_onIdle;
  QTimer m_timer;  // zero-time, single shot: fires when the queue is empty
  QPoint m_lastMouse{-1, -1};
};

}  // namespace numora::platform
