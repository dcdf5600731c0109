// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side of the desktop: message boxes, QFileDialog, processEvents, QDesktopServices.
#include "platform/desktop_services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "util/openable_link.h"

namespace zendavo {

namespace {

// Both kinds of message share this box. ApplicationModal blocks input to every window of the
// program, not only to a parent. exec() returns only once the single OK button or the window's
// close dismisses the box, so its return value carries nothing and is dropped.
void showBox(const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, messageTitle(), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace

QString pictureFilter()
{
    // The translation context names the class, even though this is a free function, so translators
    // find the filter beside the class's own texts. Lower- and upper-case spellings of each
    // extension are listed side by side.
    return QCoreApplication::translate("zendavo::DesktopServices", "Pictures (*.bmp *.jpg *.png *.JPG *.PNG *.JPEG *.jpeg *.heic *.HEIC *.heif *.HEIF *.hif *.HIF *.avif *.AVIF *.webp *.WEBP *.jxl *.JXL)");
}

QString messageTitle()
{
    // Same context as the filter, so every box of the program takes its caption from this one
    // translated text.
    return QCoreApplication::translate("zendavo::DesktopServices", "Information");
}

void DesktopServices::showMessage(const QString& text)
{
    showBox(text, QMessageBox::NoIcon);
}

void DesktopServices::showSizeWarning(const QString& text)
{
    showBox(text, QMessageBox::Warning);
}

void DesktopServices::pumpMessages()
{
    QCoreApplication::processEvents();
}

// An empty path returns before any URL is built. Otherwise the bytes are decoded with pathToText
// and handed to the shell as a file URL.
void DesktopServices::openFolder(const std::string& folder)
{
    if (folder.empty()) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(pathToText(folder)));
}

// The link passes two gates in turn. First isOpenableLink judges the raw text. Then QUrl in strict
// mode must parse it to a valid URL with a host and an http or https scheme. Failing either gate
// returns false and nothing is launched.
bool DesktopServices::openLink(const std::string& link)
{
    if (!isOpenableLink(link)) return false;
    const QUrl url(QString::fromUtf8(link), QUrl::StrictMode);
    // The allow-list reads the text; Qt's parse must agree before anything is launched.
    if (!url.isValid() || url.host().isEmpty()) return false;
    // The scheme is compared in lower case, so "HTTPS" passes the same as "https".
    const QString scheme = url.scheme().toLower();
    if (scheme != "http" && scheme != "https") return false;
    QDesktopServices::openUrl(url);
    return true;
}

// The dialog accepts one existing file and is read-only, so it offers no renaming or deleting. An
// empty selection after acceptance is answered the same way as a cancel.
std::optional<QString> DesktopServices::chooseOpenFile(QWidget* parent, const OpenFileRequest& request)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.setNameFilter(pictureFilter());
    dialog.setDirectory(request.initialFolder);
    if (!request.presetFile.isEmpty()) dialog.selectFile(request.presetFile);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.front();
}

int DesktopServices::runModal(QDialog& dialog)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    return dialog.exec();
}

// The directory Qt reports for the executable is turned into path bytes with textToPath, the
// inverse of pathToText.
std::filesystem::path DesktopServices::programFolder() const
{
    return std::filesystem::path(textToPath(QCoreApplication::applicationDirPath()));
}

QString pathToText(const std::string& path)
{
    // decodeName and encodeName are inverse conversions through QFile's file-name encoding, so a
    // path that goes through both comes back as the same bytes.
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string textToPath(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

}  // namespace zendavo
