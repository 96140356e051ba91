/*
 * Reads and writes the remembered choices in the kaspen-setup INI file, opening a fresh QSettings
 * for each call; each getter returns a fixed default when its key was never written.
 */
#include "gui/common/Preferences.h"

#include <QSettings>

namespace kaspen::ui::prefs {

namespace {
QSettings store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kaspen-setup"),
                     QStringLiteral("kaspen-setup"));
}
QString key(int modelCode, const char *name)
{
    // Per-model keys nest under a group: model 3 with "port" gives model3/port.
    return QStringLiteral("model%1/%2").arg(modelCode).arg(QLatin1String(name));
}
} // namespace

int lastModel()
{
    return store().value(QStringLiteral("lastModel"), 0).toInt();
}

void setLastModel(int modelCode)
{
    store().setValue(QStringLiteral("lastModel"), modelCode);
}

int lastLink(int modelCode)
{
    return store().value(key(modelCode, "link"), -1).toInt();
}

void setLastLink(int modelCode, int link)
{
    store().setValue(key(modelCode, "link"), link);
}

QString lastPort(int modelCode)
{
    return store().value(key(modelCode, "port")).toString();
}

int lastBaud(int modelCode)
{
    return store().value(key(modelCode, "baud"), 0).toInt();
}

void setLastPort(int modelCode, const QString &port, int baud)
{
    // Port and baud are written through one settings object, so they are kept as a pair.
    QSettings s = store();
    s.setValue(key(modelCode, "port"), port);
    s.setValue(key(modelCode, "baud"), baud);
}

bool quietGap()
{
    // A missing key gives false, which is the newer reply timing.
    return store().value(QStringLiteral("quietGap"), false).toBool();
}

void setQuietGap(bool on)
{
    store().setValue(QStringLiteral("quietGap"), on);
}

int perRequest()
{
    return store().value(QStringLiteral("perRequest"), 0).toInt();
}

void setPerRequest(int n)
{
    store().setValue(QStringLiteral("perRequest"), n);
}

} // namespace kaspen::ui::prefs
