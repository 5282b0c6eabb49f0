// The one message box of the system: caption "Numora", the warning icon,
// the OK button alone, owned (and disabled while shown) by the main window
// when there is one. Tests replace what is shown through the seam.
#pragma once

#include <QString>
#include <functional>
#include <string_view>

#include "message_sink.h"

class QWidget;

namespace numora::platform {

void ShowMessageBox(QWidget* owner, const QString& text);

// While set, ShowMessageBox hands the text here instead of showing a box.
void SetMessageBoxSeam(std::function<void(const QString& text)> seam);

// The dictionaries' messages (CP932), shown as message boxes over `owner`.
class CMessageBoxSink : public IMessageSink {
 public:
  explicit CMessageBoxSink(QWidget* owner) : m_pOwner(owner) {}
  void ShowMessage(std::string_view cp932Text) override;

 private:
  QWidget* m_pOwner;
};

}  // namespace numora::platform
