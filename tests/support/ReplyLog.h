#pragma once
// Which page model of a page set took which reply, by the page's name, in
// the order the reply intake handed them on; and the signals that concern
// several pages at once.

#include "pages/PageSet.h"
#include "pages/alarms/AlarmMessageModel.h"
#include "pages/batch/BatchSetupModel.h"
#include "pages/channels/AnalogChannelModel.h"
#include "pages/channels/DigitalChannelModel.h"
#include "pages/datarecord/DataRecordModel.h"
#include "pages/device/DeviceSetupModel.h"
#include "pages/device/RelayOutputModel.h"
#include "session/MainModel.h"

#include <QObject>
#include <QStringList>

namespace kaspen::test {

class ReplyLog {
public:
    explicit ReplyLog(PageSet &pages) : m_pages(pages)
    {
        pages.main().session().replyRoutes().setObserver(
            [this](const ReplyHandler *handler, int code, const QByteArray &text) {
                taken << nameOf(handler) + ' ' + QString::number(code);
                texts << text;
            });
        QObject::connect(&pages.main(), &MainModel::firstStatusAccepted, [this](const QByteArray &record) {
            events << "first status accepted";
            firstStatus = record;
        });
        QObject::connect(&pages.main(), &MainModel::pagesCleared, [this] { events << "pages cleared"; });
        QObject::connect(&pages.main(), &MainModel::phoneBookChanged, [this](BookKind b) {
            events << (b == BookKind::Gsm ? "GSM book changed" : "Ethernet book changed");
        });
    }
    ~ReplyLog() { m_pages.main().session().replyRoutes().setObserver({}); }

    // "Device Setup", "Relay Output", ... ; "?" for a handler of no page.
    QString nameOf(const ReplyHandler *handler) const
    {
        const std::pair<const ReplyHandler *, const char *> names[] = {
            {&m_pages.deviceSetup(), "Device Setup"},     {&m_pages.analogChannel(), "Analog Channel"},
            {&m_pages.digitalChannel(), "Digital/Pulse"}, {&m_pages.relayOutput(), "Relay Output"},
            {&m_pages.adAlarmMessage(), "AD Alarm"},      {&m_pages.inAlarmMessage(), "IN Alarm"},
            {&m_pages.dataRecord(), "Data Record"},
        };
        for (const auto &[h, name] : names)
            if (h == handler)
                return QString::fromLatin1(name);
        // The Data Record page's query and download flows.
        const DataRecordModel &records = m_pages.dataRecord();
        if (records.replyFlow() == DataRecordModel::Flow::Query)
            return QStringLiteral("Data Record query");
        if (records.replyFlow() == DataRecordModel::Flow::Download)
            return QStringLiteral("Data Record download");
        return QStringLiteral("?");
    }
    // The names alone, without the codes.
    QStringList pages() const
    {
        QStringList names;
        for (const QString &t : taken)
            names << t.section(' ', 0, -2);
        return names;
    }
    void clear()
    {
        taken.clear();
        texts.clear();
        events.clear();
        firstStatus.clear();
    }

    QStringList taken;  // "Device Setup 10002"
    QList<QByteArray> texts; // the reply each took
    QByteArray firstStatus;  // the record of the last "first status accepted"
    QStringList events; // "first status accepted", ...

private:
    PageSet &m_pages;
};

} // namespace kaspen::test
