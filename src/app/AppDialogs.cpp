#include "app/AppDialogs.h"

#include "shell/Languages.h"
#include "util/FsName.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

namespace kalido {

TAppDialogs &AppDialogs()
{
    static TAppDialogs dialogs;
    return dialogs;
}

void ResetAppDialogs()
{
    AppDialogs() = TAppDialogs();
}

namespace {

// Room for the name, size, type and date columns of Qt's own dialog; a native dialog keeps the
// size the desktop gives it.
constexpr QSize DialogSize(860, 540);

QString runDialog(QFileDialog &dialog)
{
    dialog.resize(DialogSize);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

QString BrowseStart(const QString &current, const QString &fallback)
{
    const QString folder = current.trimmed();
    return !folder.isEmpty() && QDir(folder).exists() ? folder : fallback;
}

QString BrowseFolder(QWidget *parent, const QString &title, const QString &start)
{
    if (AppDialogs().BrowseFolder)
        return AppDialogs().BrowseFolder(parent, title, start);
    // Files are shown as well as folders so the user sees what a folder holds.
    QFileDialog dialog(parent, title, QDir(start).exists() ? start : QString());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    return runDialog(dialog);
}

QString SaveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &folder)
{
    if (AppDialogs().SaveFile)
        return AppDialogs().SaveFile(parent, title, filter);
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("kdp"));
    return runDialog(dialog);
}

QString OpenFileName(QWidget *parent, const QString &title, const QString &filter, const QString &folder)
{
    if (AppDialogs().OpenFile)
        return AppDialogs().OpenFile(parent, title, filter);
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    return runDialog(dialog);
}

void ShowMessage(QWidget *parent, const QString &text, bool warning)
{
    if (AppDialogs().Message) {
        AppDialogs().Message(parent, text, warning);
        return;
    }
    const QString title = QApplication::applicationDisplayName();
    if (warning)
        QMessageBox::warning(parent, title, text);
    else
        QMessageBox::information(parent, title, text);
}

QString ProjectFilter()
{
    return Translate(QStringLiteral("Kalido projects (*.kdp)")) + QStringLiteral(";;") +
           Translate(QStringLiteral("Any files (*)"));
}

QStringList DroppedPaths(const QMimeData &data)
{
    QStringList paths;
    for (const QUrl &url : data.urls()) {
        if (!url.isLocalFile()) {
            paths << QString();
            continue;
        }
        // The encoded path holds the name's own bytes; decoding it as UTF-8 would lose those of
        // names that are not valid UTF-8.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        paths << FsDecode(bytes);
    }
    return paths;
}

} // namespace kalido
