#pragma once
// Pictures of windows for a person to look at: saved under the name given
// in the directory KASPEN_SCREENSHOT_DIR names, when it names one.

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>

namespace kaspen::test {

inline void saveScreenshot(QWidget &w, const QString &name)
{
    const QByteArray dir = qgetenv("KASPEN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QCoreApplication::processEvents();
    w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
}

} // namespace kaspen::test
