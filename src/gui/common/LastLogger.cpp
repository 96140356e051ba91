/*
 * Stores and reads the last verified logger per model in the same kaspen-setup INI file that the
 * preferences use, under keys such as model3/lastLogger/link.
 */
#include "gui/common/LastLogger.h"

#include <QSettings>

namespace kaspen::ui::lastlogger {

namespace {
QString key(int modelCode, const char *name)
{
    return QStringLiteral("model%1/lastLogger/%2").arg(modelCode).arg(QLatin1String(name));
}
} // namespace

Choice last(int modelCode)
{
    const QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kaspen-setup"),
                      QStringLiteral("kaspen-setup"));
    // A model with nothing kept gives link -1 and an empty id, the Choice that means none.
    return {s.value(key(modelCode, "link"), -1).toInt(), s.value(key(modelCode, "id")).toByteArray()};
}

void remember(int modelCode, int link, const QByteArray &id)
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kaspen-setup"),
                QStringLiteral("kaspen-setup"));
    s.setValue(key(modelCode, "link"), link);
    s.setValue(key(modelCode, "id"), id);
}

} // namespace kaspen::ui::lastlogger
