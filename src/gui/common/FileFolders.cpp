/*
 * Keeps the start folder of the file dialogs in the program's per-user INI settings, which each
 * call opens anew, and falls back to the documents folder or the home folder.
 */
#include "gui/common/FileFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace kaspen::ui::folders {

namespace {
QSettings store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kaspen-setup"),
                     QStringLiteral("kaspen-setup"));
}
const QString Key = QStringLiteral("files/lastFolder");
} // namespace

QString start()
{
    const QString last = store().value(Key).toString();
    // A kept folder that has since been removed, or is now a file, is passed over.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

void remember(const QString &chosenFile)
{
    if (chosenFile.isEmpty())
        return;
    // Only the folder is kept, as an absolute path: choosing /data/run/log.csv stores /data/run.
    store().setValue(Key, QFileInfo(chosenFile).absolutePath());
}

QString inStart(const QString &fileName)
{
    return QDir(start()).filePath(fileName);
}

} // namespace kaspen::ui::folders
