// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QMetaObject>

#include "batch/background_run.h"
#include "batch/handover_host.h"
#include "batch/run_texts.h"
#include "batch/work_folder.h"
#include "util/number_text.h"
#include "platform/desktop_services.h"
#include "ui/builtin_pictures.h"
#include "ui/settings_window.h"
#include "ui/source_list.h"
#include "ui/text_label.h"
#include "ui/thanks_window.h"
#include "ui/watermark_slot.h"
#include "ui/watermark_slots.h"
#include "ui/window_frame.h"

namespace zendavo {

namespace {

// Auto-default is off so that Enter pressed in the window does not press whichever button last had
// focus, and strong focus lets both Tab and clicks reach it.
QPushButton* addButton(QWidget* window, const char* name, const QString& caption, QRect geometry)
{
    auto* button = new QPushButton(caption, window);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(geometry);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(false);
    return button;
}

TextLabel* addLinkLabel(QWidget* window, const char* name, const QString& caption, QRect geometry,
                        QColor colour)
{
    auto* label = new TextLabel(caption, window);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(geometry);
    label->setFont(linkFont());
    label->setTextColour(colour);
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// The notice is one line of text, whatever the server sent.
QString firstLine(const std::string& text)
{
    // With no line break, find_first_of gives npos and substr(0, npos) keeps the whole text;
    // "a\r\nb" gives "a".
    const std::size_t end = text.find_first_of("\r\n");
    return QString::fromUtf8(text.substr(0, end));
}

}  // namespace

MainWindow::MainWindow(WatermarkSettings& settings, DesktopServices& services,
                       UpdateServerConfig updateServer, QWidget* parent)
    : QWidget(parent), settings_(settings), services_(services), update_(std::move(updateServer))
{
    setWindowIcon(programIcon());
    makeFixedWindow(*this, QSize(535, 492), QSize(535, 520));
    // The controls must exist before startUp, which writes to the notice, the list, the slots and
    // the progress bar.
    buildControls();
    startUp();
}

MainWindow::~MainWindow()
{
    // Without a run there is nothing to stop, and the work folders were already reset when the
    // close was accepted.
    if (!runThread_) return;
    // Going away under a run: it must neither wait for us nor touch us again.
    stopRequested_ = true;
    runHost_->cancel();
    runThread_->wait();
    runThread_.reset();
    // runResult_ is read only after the join, because the run's thread writes it.
    if (!runResult_.workFolder.empty()) usedWorkFolder_ = runResult_.workFolder;
    resetWorkFolders();
}

void MainWindow::buildControls()
{
    QString repeated;
    for (int k = 0; k < 9; ++k) repeated += QString::fromUtf8("本地测试");
    // The notice starts with filler text and hidden; showNotice replaces the text and shows it
    // only when the update check asks for it.
    notice_ = addLinkLabel(this, "通告", QString(), QRect(1, 0, 527, 16), QColor(255, 0, 0));
    notice_->setText(repeated);
    notice_->setVisible(false);

    list_ = new SourceList(this);
    list_->setObjectName(QString::fromUtf8("超级列表框1"));
    list_->setGeometry(26, 35, 208, 432);

    hint_ = new TextLabel(tr("Drop photos here\n\nOnly jpg and png for now"), this);
    hint_->setObjectName(QString::fromUtf8("标签2"));
    hint_->setGeometry(50, 203, 160, 56);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setBackground(Qt::white);
    // Lies over the list; drops and clicks go through it to the list.
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Raised so it is drawn above the list, which was created before it.
    hint_->raise();

    slots_ = new WatermarkSlots(services_, this);

    clearButton_ = addButton(this, "按钮2", tr("Clear list"), QRect(250, 395, 80, 35));
    settingsButton_ = addButton(this, "按钮14", tr("Position"), QRect(338, 395, 80, 35));
    startButton_ = addButton(this, "按钮1", tr("Start"), QRect(426, 395, 80, 35));

    status_ = addLinkLabel(this, "标签12", tr("Support the author: thank you!"), QRect(250, 445, 254, 16),
                           QColor(0, 0, 255));

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QString::fromUtf8("进度条1"));
    // A full-width strip from y 483 down to 492, the bottom edge of the 492-pixel-high window; it
    // starts full and disabled, so it is only a display.
    progress_->setGeometry(0, 483, 535, 9);
    progress_->setOrientation(Qt::Horizontal);
    progress_->setRange(0, 100);
    progress_->setValue(100);
    progress_->setTextVisible(false);
    progress_->setEnabled(false);
    progress_->setFocusPolicy(Qt::NoFocus);

    connect(list_, &SourceList::filesDropped, this, &MainWindow::acceptDroppedFiles);
    connect(clearButton_, &QPushButton::clicked, this, &MainWindow::clearList);
    connect(settingsButton_, &QPushButton::clicked, this, &MainWindow::openSettingsWindow);
    connect(startButton_, &QPushButton::clicked, this, &MainWindow::startRun);
    connect(status_, &TextLabel::pressed, this, &MainWindow::openThanksWindow);
    connect(notice_, &TextLabel::pressed, this, &MainWindow::openNoticeLink);
}

void MainWindow::startUp()
{
    programVersion_ = kProgramVersion;
    // The title carries the version as formatNumber renders kProgramVersion.
    setWindowTitle(QStringLiteral("Zendavo") + QString::fromStdString(formatNumber(programVersion_)));
    update_.connectUpdateServer();
    showNotice(update_.checkForUpdate(programVersion_));
    // Position and margins are set back to a fresh record's defaults, replacing whatever the
    // caller's settings held for them.
    settings_.position = WatermarkSettings{}.position;
    list_->setDropsAllowed(true);
    // The slots start browsing in the program's folder.
    slots_->setInitialFolder(pathToText(services_.programFolder().native()));
    progress_->setValue(100);
    settings_.marginX = WatermarkSettings{}.marginX;
    settings_.marginY = WatermarkSettings{}.marginY;
    showNotice(update_.checkForUpdate(programVersion_));
}

void MainWindow::showNotice(const UpdateNotice& notice)
{
    // A hidden notice leaves the window title as it is; a shown one also replaces the title with
    // the notice's title.
    if (!notice.visible) {
        notice_->setVisible(false);
        return;
    }
    notice_->setText(firstLine(notice.text));
    notice_->setVisible(true);
    setWindowTitle(QString::fromUtf8(notice.title));
}

void MainWindow::acceptDroppedFiles(const std::vector<std::string>& paths)
{
    // A run reads the list at every row; it must not change under it.
    if (running_) return;
    // Once files have been dropped, the hint stays hidden, even after the list is cleared.
    hint_->setVisible(false);
    // An empty bar marks a list that has not been processed yet; the bar only looked full because
    // of its start-up value.
    progress_->setValue(0);
    list_->appendAccepted(paths);
}

void MainWindow::clearList()
{
    if (running_) return;
    list_->clearRows();
}

void MainWindow::startRun()
{
    // A second click while a run is in progress does nothing, because only one thread and one host
    // exist at a time.
    if (running_) return;
    setRunning(true);
    stopRequested_ = false;
    // The run reads its own copy through options.settings; this copy lives in the window, so it
    // outlives the thread.
    runSettings_ = settings_;
    BatchOptions options;
    options.workFolder = workFolderPath(services_.programFolder());
    options.settings = &runSettings_;
    // runBatch gets this host, not the window; each task it posts is queued onto this window's
    // thread and carried out by its event loop.
    runHost_ = std::make_unique<HandoverHost>(
        *this, [this](std::function<void()> task) { QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection); });
    // `options` is captured by value, and the end callback only queues endRun, so the cleanup runs
    // on the window's thread.
    runThread_ = std::make_unique<BackgroundRun>(
        [this, options] { runResult_ = runBatch(*runHost_, options); },
        [this] { QMetaObject::invokeMethod(this, &MainWindow::endRun, Qt::QueuedConnection); });
}

void MainWindow::endRun()
{
    // The thread has already called its end callback, so the join returns as soon as the thread
    // finishes.
    runThread_->wait();
    // The thread goes before the host because the job refers to *runHost_.
    runThread_.reset();
    runHost_.reset();
    if (!runResult_.workFolder.empty()) usedWorkFolder_ = runResult_.workFolder;
    setRunning(false);
    emit runFinished();
    // A close that was asked for during the run (see closeEvent) is done now; running_ is false
    // again, so closeEvent resets the work folders and accepts.
    if (!closeAfterRun_) return;
    close();
    // Hidden since the close was asked for, the toolkit no longer counts it as a window that
    // goes: ending the program is ours to do.
    if (QGuiApplication::quitOnLastWindowClosed()) QCoreApplication::quit();
}

void MainWindow::setRunning(bool running)
{
    running_ = running;
    // Every input that could change the list, the slots or the settings is switched together, so a
    // run never sees them change.
    startButton_->setEnabled(!running);
    clearButton_->setEnabled(!running);
    settingsButton_->setEnabled(!running);
    list_->setDropsAllowed(!running);
    slots_->setChangesAllowed(!running);
}

void MainWindow::openSettingsWindow()
{
    if (running_) return;
    SettingsWindow window(settings_);
    services_.runModal(window);
}

void MainWindow::openThanksWindow()
{
    if (running_) return;
    ThanksWindow window;
    services_.runModal(window);
}

void MainWindow::openNoticeLink()
{
    services_.openLink(update_.noticeLink());
}

int MainWindow::rowCount() const
{
    return list_->rowCount();
}

std::string MainWindow::fileNameAt(int row) const
{
    return list_->fileNameAt(row);
}

std::string MainWindow::pathAt(int row) const
{
    return list_->pathAt(row);
}

bool MainWindow::slotChecked(int slot) const
{
    // Slots outside 1 to kSlotRows read as unticked without touching the slots widget; slot 0, for
    // example, gives false.
    return slot >= 1 && slot <= kSlotRows && slots_->slotAt(slot).checked();
}

std::optional<std::string> MainWindow::slotPicture(int slot) const
{
    // An out-of-range slot and a slot with no picture both give nullopt.
    if (slot < 1 || slot > kSlotRows) return std::nullopt;
    const std::optional<QString> picture = slots_->slotAt(slot).picture();
    if (!picture) return std::nullopt;
    return textToPath(*picture);
}

std::string MainWindow::slotCaption(int slot) const
{
    if (slot < 1 || slot > kSlotRows) return {};
    return textToPath(slots_->slotAt(slot).caption());
}

void MainWindow::useStatusLook()
{
    QFont font = status_->font();
    font.setUnderline(false);
    status_->setFont(font);
    status_->setTextColour(Qt::black);
}

void MainWindow::setStatusText(const std::string& text)
{
    status_->setText(QString::fromUtf8(text));
}

void MainWindow::setProgress(int percent)
{
    progress_->setValue(percent);
}

void MainWindow::showMessage(const std::string& text)
{
    services_.showMessage(QString::fromUtf8(text));
}

void MainWindow::showSizeWarning(const std::string& /*fileName*/)
{
    // A sentence of its own in the box; zendavo-cli prints the same text after "warning: ".
    QString text = QString::fromStdString(sizeWarningText());
    // Only the first character is made upper case, and only when there is one, so an empty text is
    // left alone.
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    services_.showSizeWarning(text);
}

void MainWindow::pumpMessages()
{
    services_.pumpMessages();
}

void MainWindow::shellOpen(const std::string& folder)
{
    // While the window is closing, the run still finishes its photos but no folder is opened.
    if (stopRequested_) return;
    services_.openFolder(folder);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // running_ is true from startRun until endRun, so this branch covers the whole run.
    if (running_) {
        // The photos in progress are finished, then the run ends and closes us for good.
        stopRequested_ = true;
        closeAfterRun_ = true;
        hide();
        event->ignore();
        return;
    }
    // Reached with no run in progress, either directly or through the close that endRun makes.
    resetWorkFolders();
    event->accept();
}

void MainWindow::resetWorkFolders()
{
    const std::filesystem::path own = workFolderPath(services_.programFolder());
    resetWorkFolder(own);
    // A folder recorded from a run is reset as well, but not twice when it is the window's own
    // folder.
    if (!usedWorkFolder_.empty() && usedWorkFolder_ != own) resetWorkFolder(usedWorkFolder_);
}

}  // namespace zendavo
