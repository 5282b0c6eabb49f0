#include "message_box.h"

#include <QMessageBox>

#include "string_table.h"
#include "text_codec.h"

namespace numora::platform {

namespace {

std::function<void(const QString&)>& Seam() {
  static std::function<void(const QString&)> seam;
  return seam;
}

}  // namespace

void SetMessageBoxSeam(std::function<void(const QString&)> seam) { Seam() = std::move(seam); }

void ShowMessageBox(QWidget* owner, const QString& text) {
  if (Seam()) {
    Seam()(text);
    return;
  }
  QMessageBox box(QMessageBox::Warning, FromUtf8(strings::LoadString(strings::AFX_IDS_APP_TITLE)), text,
                  QMessageBox::Ok, owner);
  // Paths and file contents are shown as they are: markup in them must not
  // become a link or a heading.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void CMessageBoxSink::ShowMessage(std::string_view cp932Text) { ShowMessageBox(m_pOwner, FromCp932(cp932Text)); }

}  // namespace numora::platform
