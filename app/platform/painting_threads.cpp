#include "painting_threads.h"

#include <QThread>
#include <QThreadPool>
#include <memory>

namespace numora::platform {

bool PreparePaintingThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (pool == nullptr) return true;  // the application is ending: nothing paints any more
  pool->setStackSize(kPaintingThreadStack);
  pool->setMaxThreadCount(1);
  // An idle thread would otherwise end after 30 seconds, and the next large
  // fill would have to start it again.
  pool->setExpiryTimeout(-1);
  // The pool does not tell whether its thread started; a thread of the same
  // stack tells at once.
  const std::unique_ptr<QThread> probe(QThread::create([] {}));
  probe->setStackSize(kPaintingThreadStack);
  probe->start();
  const bool started = probe->isRunning() || probe->isFinished();
  probe->wait();
  if (!started) return false;
  // Starts the pool's thread now (or wakes the one kept from an earlier call).
  pool->start([] {});
  return true;
}

}  // namespace numora::platform
