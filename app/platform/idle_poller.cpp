/*
 * Runs a callback after user input, focus changes and window changes, once the events already
 * queued are handled. A filter on the application object sees events before their receivers and
 * starts a zero-time timer, whose timeout runs the callback. The application object must exist
 * before a poller is constructed.
 */
#include "idle_poller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

namespace numora::platform {

CIdlePoller::CIdlePoller(std::function<void()> onIdle, QObject* parent)
    : QObject(parent), m_onIdle(std::move(onIdle)) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(0);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
    if (m_onIdle) m_onIdle();
  });
  QCoreApplication::instance()->installEventFilter(this);
}

CIdlePoller::~CIdlePoller() {
  // The application object may be gone before the poller, and then there is no filter left to
  // remove.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

void CIdlePoller::Arm() {
  // Several events before the timeout share one callback; the timer is inactive again by then, so
  // the callback itself may arm another.
  if (!m_timer.isActive()) m_timer.start();
}

bool IsUserInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

bool CIdlePoller::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove: {
      const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      if (at == m_lastMouse) break;
      m_lastMouse = at;
      Arm();
      break;
    }
    case QEvent::Drop:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Show:
    case QEvent::Hide:
      Arm();
      break;
    default:
      if (IsUserInputEvent(event->type())) Arm();
      break;
  }
  // The base class returns false, so the event still reaches its receiver.
  return QObject::eventFilter(watched, event);
}

}  // namespace numora::platform
