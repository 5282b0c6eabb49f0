#include "main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <memory>
#include <new>

#include "accelerator_filter.h"
#include "clipboard.h"
#include "command_guard.h"
#include "command_table.h"
#include "dialog_frame.h"
#include "file_drop.h"
#include "harvest.h"
#include "idle_poller.h"
#include "key_state.h"
#include "list_text.h"
#include "number_forms.h"
#include "numora_view.h"
#include "reverse_search_dlg.h"
#include "settings_store.h"
#include "string_table.h"
#include "text_codec.h"
#include "toolkit_texts.h"
#include "ui_font.h"

namespace numora {

using namespace numora::commands;
using platform::FromCp932;
using platform::FromUtf8;
using platform::ToCp932;

CMainFrame::CMainFrame(CNumoraDoc& doc, const CTelDataBase& forward, const CTelDataBase& reverse)
    : m_doc(doc), m_dbReverse(reverse), m_lookup(forward, reverse, &doc), m_actions(this) {
  // A caption with the window menu, a sizing border and a minimize button:
  // no maximize button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // Every command ends where it started when memory runs out, with its
  // message and the list as it was.
  // While files are read, none starts: the list takes their rows alone.
  m_actions.SetCommandGuard([this](const std::function<void()>& command) {
    if (!m_bReading) RunCommand(m_doc, this, command);
  });
  OnCreate();
  const Owner mine = Owner::kMainWindow;
  m_actions.Connect(ID_EDIT_COPY, mine, this, [this] { OnEditCopy(); });
  m_actions.Connect(ID_EDIT_PASTE, mine, this, [this] { OnEditPaste(); });
  m_actions.Connect(ID_REVERSE_SEARCH, mine, this, [this] { OnReverseSearch(); });
  m_actions.Connect(ID_VIEW_TOOLBAR, mine, this, [this] { m_pToolBar->setVisible(!m_pToolBar->isVisible()); });
  // The status bar tells no change of its visibility (the tool bar does,
  // visibilityChanged): its mark follows where it is shown or hidden.
  m_actions.Connect(ID_VIEW_STATUS_BAR, mine, this, [this] {
    statusBar()->setVisible(!statusBar()->isVisible());
    UpdateCheckMarks();
  });
  m_actions.Connect(ID_VIEW_GROUP_HYPHENS, mine, this, [this] { OnViewGroupHyphens(); });
  // The choice of the last run.
  GetView()->GetModel().ShowWrittenNumbers(platform::ReadGroupHyphens());
  GetAction(ID_VIEW_GROUP_HYPHENS)->setChecked(GetView()->GetModel().ShowsWrittenNumbers());
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::OnCreate() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addFile(QString(":/icons/numora-%1.png").arg(size), QSize(size, size));
  // Set on the application, so that every dialog carries it too.
  QApplication::setWindowIcon(icon);
  resize(760, 480);
  RestoreWindowRect();
  // The bars' own context menu would offer to hide the number-box band.
  setContextMenuPolicy(Qt::NoContextMenu);

  m_pView = new CNumoraView(m_doc, this);
  setCentralWidget(m_pView);
  m_pView->SetTypedDigitHandler([this](const QString& digit) {
    if (m_pDlgBar->isHidden()) return;
    QLineEdit* edit = m_pNumberBox->lineEdit();
    m_pNumberBox->setFocus(Qt::OtherFocusReason);
    edit->end(false);
    edit->insert(digit);
  });
  m_actions.FillMenuBar(menuBar());
  CreateToolBar();
  CreateNumberBand();
  CreateStatusBar();
  UpdateCheckMarks();
  setAcceptDrops(true);

  m_pAccelerators = new platform::CAcceleratorFilter(this, [this](int command) { return GetAction(command); });
  m_pIdle = std::make_unique<platform::CIdlePoller>([this] { OnIdle(); });
  // A text that changes without a key (the box's own context menu, a
  // history item chosen) is polled too.
  connect(m_pNumberBox, &QComboBox::editTextChanged, this, [this] { m_pIdle->Arm(); });
}

void CMainFrame::RestoreWindowRect() {
  const QRect kept = platform::ReadWindowRect();
  if (kept.isEmpty()) return;
  // On the screen it was on, when that is still there, and within its work
  // area, frame included.
  const QScreen* screen = QGuiApplication::screenAt(kept.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize frame = WindowFrameOf(*this);
  const QSize size = FitWindowInto(kept.size(), frame, area.size(), screen->devicePixelRatio());
  const int left = frame.width() / 2;
  const int top = frame.height() - left;
  const QRect framed(kept.topLeft() - QPoint(left, top), size + frame);
  setGeometry(QRect(KeepFrameInside(framed, area) + QPoint(left, top), size));
}

void CMainFrame::CreateToolBar() {
  m_pToolBar = new QToolBar(FromUtf8(strings::LoadString(strings::IDS_TOOLBAR)), this);
  m_pToolBar->setObjectName("ToolBar");
  m_pToolBar->setIconSize(QSize(16, 15));
  m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  m_pToolBar->setMovable(true);
  m_pToolBar->setFloatable(false);
  m_pToolBar->setAllowedAreas(Qt::TopToolBarArea);
  m_actions.FillToolBar(m_pToolBar);
  addToolBar(Qt::TopToolBarArea, m_pToolBar);
  connect(m_pToolBar, &QToolBar::visibilityChanged, this, [this] { UpdateCheckMarks(); });
}

void CMainFrame::CreateNumberBand() {
  const QString numberText = FromUtf8(strings::LoadString(strings::IDS_NUMBER_BOX));
  m_pDlgBar = new QToolBar(numberText, this);
  m_pDlgBar->setObjectName("NumberBand");
  m_pDlgBar->setMovable(true);
  m_pDlgBar->setFloatable(false);
  m_pDlgBar->setAllowedAreas(Qt::TopToolBarArea);
  // The band has no command that hides it.
  m_pDlgBar->toggleViewAction()->setEnabled(false);

  auto* panel = new QWidget(m_pDlgBar);
  panel->setFont(JapaneseGothicFont());
  const DialogUnits du(panel->font());
  auto* label = new QLabel(numberText, panel);
  m_pNumberBox = new QComboBox(panel);
  m_pNumberBox->setObjectName("NumberBox");
  m_pNumberBox->setEditable(true);
  // Qt's defaults contradict the box's rules: it would complete inline from
  // the history (changing the typed text) and add the text on Enter.
  m_pNumberBox->setCompleter(nullptr);
  m_pNumberBox->setInsertPolicy(QComboBox::NoInsert);
  m_pNumberBox->setDuplicatesEnabled(false);
  m_pNumberBox->setMaxVisibleItems(qMax(1, (du.Y(105) - m_pNumberBox->sizeHint().height()) / qMax(1, du.Y(8))));
  m_pNumberBox->setAccessibleName(numberText);
  // A number field: input methods (fcitx5, ibus with mozc) switch to direct
  // input here, and offer no predictions for it.
  // The box hands its own hints to its edit field.
  m_pNumberBox->setInputMethodHints(Qt::ImhDialableCharactersOnly | Qt::ImhPreferLatin | Qt::ImhNoPredictiveText |
                                    Qt::ImhNoAutoUppercase);
  // Dropped files belong to the window, not to the box's text.
  m_pNumberBox->setAcceptDrops(false);
  m_pNumberBox->lineEdit()->setAcceptDrops(false);
  label->setBuddy(m_pNumberBox);
  // The box's own context menu edits the box; it names no key that the
  // window's accelerator table takes for a command of its own.
  platform::UseContextMenuWithoutWindowKeys(m_pNumberBox->lineEdit(), [](const QKeySequence& key) {
    return platform::CAcceleratorFilter::CommandForKey(key[0]) != 0;
  });
  // Moving through the open drop-down list with the keys puts each item into
  // the edit field (and so into the next poll); the mouse only highlights.
  m_pNumberBox->view()->installEventFilter(this);
  m_pNumberBox->view()->viewport()->installEventFilter(this);
  m_pNumberBox->view()->parentWidget()->installEventFilter(this);
  connect(m_pNumberBox, &QComboBox::highlighted, this, [this](int index) {
    if (!m_bKeyInList) return;
    m_bKeyInList = false;
    m_pNumberBox->lineEdit()->setText(m_pNumberBox->itemText(index));
  });

  const int boxHeight = m_pNumberBox->sizeHint().height();
  const int height = qMax(du.Y(16), boxHeight + du.Y(1) * 2);
  const int labelWidth = qMax(du.X(14), label->sizeHint().width());
  label->setGeometry(du.X(5), (height - label->sizeHint().height()) / 2, labelWidth, label->sizeHint().height());
  const int boxLeft = qMax(du.X(21), du.X(5) + labelWidth + 2);
  m_pNumberBox->setGeometry(boxLeft, (height - boxHeight) / 2, du.X(82), boxHeight);
  panel->setFixedSize(boxLeft + du.X(82) + du.X(3), height);
  m_pDlgBar->addWidget(panel);
  addToolBar(Qt::TopToolBarArea, m_pDlgBar);
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  m_pReady = new QLabel(FromUtf8(strings::LoadString(strings::AFX_IDS_IDLEMESSAGE)), bar);
  // A normal widget: a prompt shown as the bar's message covers it, and it
  // shows again when the prompt is cleared.
  bar->addWidget(m_pReady, 1);
  for (const int id : {strings::IDS_INDICATOR_KANA, strings::IDS_INDICATOR_CAPS, strings::IDS_INDICATOR_NUM,
                       strings::IDS_INDICATOR_SCRL}) {
    auto* pane = new QLabel(bar);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    pane->setProperty("paneText", FromUtf8(strings::LoadString(id)));
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(FromUtf8(strings::LoadString(id))) + 10);
    bar->addPermanentWidget(pane);
    m_keyPanes.push_back(pane);
  }
  UpdateLockKeys();
}

void CMainFrame::ShowDictionariesLoading(bool loading) {
  m_pReady->setText(
      FromUtf8(strings::LoadString(loading ? strings::IDS_LOADING_DICTIONARIES : strings::AFX_IDS_IDLEMESSAGE)));
}

void CMainFrame::UpdateCheckMarks() {
  GetAction(ID_VIEW_TOOLBAR)->setChecked(!m_pToolBar->isHidden());
  GetAction(ID_VIEW_STATUS_BAR)->setChecked(!statusBar()->isHidden());
}

void CMainFrame::UpdateLockKeys() {
  const platform::CLockKeys keys = platform::ReadLockKeys();
  const bool on[] = {keys.bKana, keys.bCaps, keys.bNum, keys.bScroll};
  for (std::size_t i = 0; i < m_keyPanes.size(); ++i) {
    const QString text = on[i] ? m_keyPanes[i]->property("paneText").toString() : QString();
    if (m_keyPanes[i]->text() != text) m_keyPanes[i]->setText(text);
  }
}

void CMainFrame::SetTitle(const QString& documentTitle) {
  const QString application = FromUtf8(strings::LoadString(strings::AFX_IDS_APP_TITLE));
  setWindowTitle(documentTitle.isEmpty() ? application : application + " - " + documentTitle);
}

void CMainFrame::OnIdle() {
  UpdateLockKeys();
  // Not while files are read (their rows go into the list meanwhile): the
  // poll runs again when the reading ends.
  if (m_bReading) return;
  // The box is polled only while it can be seen and no modal dialog runs.
  if (!isVisible() || m_pDlgBar->isHidden() || QApplication::activeModalWidget() != nullptr) return;
  RunCommand(m_doc, this, [this] { OnUpdateNumberBox(); });
}

void CMainFrame::OnUpdateNumberBox() {
  std::string text = ToCp932(m_pNumberBox->currentText());
  // An input method commits full-width digits (０４５) and hyphens (ー, －):
  // the box shows, and looks up, their ASCII forms, as the dictionaries hold
  // them.
  const std::string folded = FoldNumberWidths(text);
  if (folded != text) {
    QLineEdit* edit = m_pNumberBox->lineEdit();
    const int cursor = edit->cursorPosition();
    const qsizetype before = edit->text().size();
    edit->setText(FromCp932(folded));
    edit->setCursorPosition(qMax(0, cursor - static_cast<int>(before - edit->text().size())));
    text = folded;
  }
  if (LiveLookup(text)) AddToHistory(text);
}

void CMainFrame::AddToHistory(const std::string& text) {
  // Byte for byte, as the list holds the texts; the history holds each once,
  // in byte order (a text comes before every longer text it begins).
  int at = m_pNumberBox->count();
  for (int i = 0; i < m_pNumberBox->count(); ++i) {
    const std::string item = ToCp932(m_pNumberBox->itemText(i));
    if (item == text) return;
    if (at == m_pNumberBox->count() && text < item) at = i;
  }
  // Adding an item must not change what is being typed.
  QLineEdit* edit = m_pNumberBox->lineEdit();
  const QString typed = edit->text();
  const int cursor = edit->cursorPosition();
  const QSignalBlocker block(m_pNumberBox);
  m_pNumberBox->insertItem(at, FromCp932(text));
  if (edit->text() != typed) edit->setText(typed);
  edit->setCursorPosition(cursor);
}

namespace {

// Input that comes while files are read waits until the reading ends. The
// event loop run meanwhile leaves the window system's input where it is
// (ExcludeUserInputEvents); input posted or sent from inside the program (a
// test, an accessibility tool) is held here and posted again afterwards, in
// the order it came.
class CHeldInput : public QObject {
 public:
  CHeldInput() { QCoreApplication::instance()->installEventFilter(this); }
  ~CHeldInput() override {
    QCoreApplication::instance()->removeEventFilter(this);
    for (Held& held : m_held) {
      if (held.receiver != nullptr) QCoreApplication::postEvent(held.receiver, held.event.release());
    }
  }
  CHeldInput(const CHeldInput&) = delete;
  CHeldInput& operator=(const CHeldInput&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!platform::IsUserInputEvent(event->type())) return false;
    m_held.push_back(Held{watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
  }

 private:
  struct Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };
  std::vector<Held> m_held;
};

}  // namespace

// The memory the window may need to paint once (its backing store, a
// frame's fills).
constexpr std::size_t kPaintingRoom = std::size_t{8} << 20;

bool CMainFrame::ReadWithProgress(const ReadFiles& read) {
  if (m_bReading) return false;
  m_bReading = true;
  struct Ended {
    CMainFrame* frame;
    ~Ended() {
      frame->m_bReading = false;
      // What was typed before the reading began may not have been polled.
      frame->m_pIdle->Arm();
      if (frame->m_nReadPercent < 0) return;
      frame->m_nReadPercent = -1;
      frame->statusBar()->clearMessage();
    }
  } ended{this};
  const CHeldInput held;
  read([this](const std::string& fileName, int64_t done, int64_t total) { ShowReadingProgress(fileName, done, total); },
       [this] {
         // Qt does not survive an allocation that fails inside it, so the
         // window takes rows in and paints only with room to spare: room to
         // paint, and for the view's bookkeeping of every row (which grows
         // by doubling). Short of that, the command ends here, with its
         // message, before the view is the one to run out.
         const std::size_t room = kPaintingRoom + 16 * static_cast<std::size_t>(m_doc.GetEntryCount());
         if (!std::unique_ptr<char[]>(new (std::nothrow) char[room])) throw std::bad_alloc();
         // Paints, timers (the rows coming into the view) and the window
         // system's other events; its input waits.
         QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
       });
  return true;
}

void CMainFrame::ShowReadingProgress(const std::string& fileName, int64_t done, int64_t total) {
  if (total <= kProgressInputSize) return;
  QStatusBar* bar = statusBar();
  if (done >= total) {
    // The file is read; the next one, or the idle text, follows.
    m_nReadPercent = -1;
    bar->clearMessage();
  } else {
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == m_nReadPercent) return;
    m_nReadPercent = percent;
    // Both at once: a "%2" in the file's name stays as it is.
    bar->showMessage(FromUtf8(strings::LoadString(strings::IDS_READING_FILE))
                         .arg(QFileInfo(platform::FromFileName(fileName)).fileName(), QString::number(percent)));
  }
  // Painted now: the event loop runs only now and then while rows come in.
  bar->repaint();
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& fileNames) {
  const bool read = ReadWithProgress([&](const HarvestProgress& progress, const HarvestIdle& idle) {
    HarvestFiles(fileNames, m_lookup, m_harvestOptions, progress, idle);
  });
  if (!read) return;
  SetTitle();
  raise();
  activateWindow();
}

void CMainFrame::OnEditCopy() {
  if (const auto text = ClipboardListText(m_doc)) platform::PutClipboardText(*text);
}

void CMainFrame::OnEditPaste() {
  const std::optional<std::string> text = platform::GetClipboardText();
  if (text) PasteText(*text, m_lookup);
}

void CMainFrame::OnViewGroupHyphens() {
  CResultModel& model = GetView()->GetModel();
  model.ShowWrittenNumbers(!model.ShowsWrittenNumbers());
  GetAction(ID_VIEW_GROUP_HYPHENS)->setChecked(model.ShowsWrittenNumbers());
  platform::WriteGroupHyphens(model.ShowsWrittenNumbers());
}

void CMainFrame::OnReverseSearch() {
  // Modal over the main window, which repaints behind it as rows are added;
  // the number box is not polled while it is open.
  CReverseSearchDlg dlg(this, m_dbReverse.m_Carrier, [this](std::string_view text) {
    // Each search is a command of its own, inside the dialog's own loop. A
    // search that finds nothing says so in the status bar.
    RunCommand(m_doc, this, [&] {
      const int32_t before = m_doc.GetEntryCount();
      ReverseLookup(text);
      if (m_doc.GetEntryCount() == before) {
        statusBar()->showMessage(FromUtf8(strings::LoadString(strings::IDS_NOTHING_FOUND)));
      } else {
        statusBar()->clearMessage();
      }
    });
  });
  dlg.exec();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // Only a key that moves through the list puts an item into the box, and
  // only while it is being pressed: the list's own choice of the current
  // item when it opens, and keys that close it, change nothing.
  switch (event->type()) {
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      m_bKeyInList = key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter &&
                     key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_F4 &&
                     !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::AltModifier);
      break;
    }
    case QEvent::Show:
      m_bKeyInList = false;
      if (watched == m_pNumberBox->view()->parentWidget()) {
        // The list opens on the item the box shows, not on the one last
        // chosen from it, so that the next key moves on from what the user
        // sees; a text not in the list leaves no item current.
        const int row = m_pNumberBox->findText(m_pNumberBox->currentText(), Qt::MatchExactly);
        QAbstractItemView* list = m_pNumberBox->view();
        list->setCurrentIndex(row < 0 ? QModelIndex() : list->model()->index(row, m_pNumberBox->modelColumn()));
      }
      break;
    case QEvent::KeyRelease:
    case QEvent::MouseMove:
    case QEvent::Hide:
      m_bKeyInList = false;
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // While files are read, the drag is refused: the pointer says so.
  if (!m_bReading && platform::HasDroppedFiles(event->mimeData())) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  if (m_bReading) {
    event->ignore();
    return;
  }
  const std::vector<std::string> names = platform::DroppedFileNames(event->mimeData());
  if (names.empty()) return;
  event->acceptProposedAction();
  RunCommand(m_doc, this, [&] { OnDropFiles(names); });
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The window closes once the reading has ended, not in the middle of it.
  if (m_bReading) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void CMainFrame::changeEvent(QEvent* event) {
  // Whenever the window becomes active, the keyboard goes to the list.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_pView != nullptr) m_pView->setFocus();
  QMainWindow::changeEvent(event);
}

}  // namespace numora
