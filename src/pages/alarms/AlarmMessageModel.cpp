/*
 * Holds the cells of one alarm message page in a flat vector indexed by row * Columns + column,
 * and turns them into commands and back. The constructor registers for the read codes of this
 * page's slots, so a reply reaches takeReply and then readBack, which fills the cell. The setters
 * apply the typing rule and emit cellChanged. sendSet and sendRead pass the session guard before
 * handing a command on, while recordCell writes the same set command into the batch table without
 * sending.
 */
#include "pages/alarms/AlarmMessageModel.h"

#include "pages/channels/FieldRules.h"
#include "protocol/CommandText.h"
#include "protocol/SettingCatalogue.h"
#include "session/Session.h"

namespace kaspen {

using namespace alarmslots;

namespace {
ChannelPage channelPageOf(AlarmPage page)
{
    // The page decides which guard wording and hand-off order are used.
    return page == AlarmPage::Ad ? ChannelPage::AdAlarmMessage : ChannelPage::InAlarmMessage;
}
} // namespace

AlarmMessageModel::AlarmMessageModel(Session &session, AlarmPage page, QObject *parent)
    : QObject(parent), m_session(session), m_page(page), m_cells(rowCount() * Columns)
{
    // The reads of this page's own slots.
    for (int s = 0; s < SlotCount; ++s)
        if (onPage(m_page, s))
            m_session.replyRoutes().add(readCode(s), this);
}

AlarmMessageModel::~AlarmMessageModel()
{
    m_session.replyRoutes().remove(this);
}

void AlarmMessageModel::takeReply(int code, const QByteArray &text)
{
    readBack(slotOfReadCode(code), text); // WM_USER+50
    // Emitted even when readBack refused the slot or the reply.
    emit valuesReplaced();
}

AlarmMessageModel::Cell *AlarmMessageModel::cell(int row, int column)
{
    // Out of range gives null; each public accessor and setter checks for it.
    if (row < 0 || row >= rowCount() || column < 0 || column >= Columns)
        return nullptr;
    return &m_cells[row * Columns + column];
}

const AlarmMessageModel::Cell *AlarmMessageModel::cell(int row, int column) const
{
    // The const overload reuses the bounds check of the non-const one.
    return const_cast<AlarmMessageModel *>(this)->cell(row, column);
}

bool AlarmMessageModel::ticked(int row, int column) const
{
    const Cell *c = cell(row, column);
    return c && c->ticked;
}

QByteArray AlarmMessageModel::text(int row, int column) const
{
    const Cell *c = cell(row, column);
    return c ? c->text : QByteArray();
}

void AlarmMessageModel::setTicked(int row, int column, bool on)
{
    Cell *c = cell(row, column);
    // No signal when the box already has that state.
    if (!c || c->ticked == on)
        return;
    c->ticked = on;
    emit cellChanged(row, column);
}

void AlarmMessageModel::setText(int row, int column, const QByteArray &text)
{
    Cell *c = cell(row, column);
    if (!c)
        return;
    QByteArray kept = text;
    // AlarmTextOnChange shortens kept in place and reports whether it did.
    const bool cut = AlarmTextOnChange(kept).cut;
    if (c->text == kept && !cut)
        return;
    c->text = kept;
    // Also when the text is unchanged but was cut: the edit shows the cut text.
    emit cellChanged(row, column);
}

void AlarmMessageModel::setCell(int row, int column, bool on, const QByteArray &text)
{
    Cell *c = cell(row, column);
    if (!c)
        return;
    // No rule runs here, and the signal goes out even when nothing changed.
    c->ticked = on;
    c->text = text;
    emit cellChanged(row, column);
}

// ---- commands -------------------------------------------------------------

bool AlarmMessageModel::commandGuard()
{
    // The session's one guard, in the alarm pages' wording: "Connect!" on
    // every link, the page's "is NULL" / "is empty", and a phone number
    // "NULL" is an ordinary number.
    static const QString connect = QStringLiteral("Before Setup Command ,please Connect!");
    const GuardWording wording = guardWordingFor(channelPageOf(m_page));
    CommandGuard rules;
    rules.notConnectedSerial = connect;
    rules.notConnectedEthernet = connect;
    rules.missingSerial = QLatin1String(wording.serial);
    rules.missingEthernet = QLatin1String(wording.ethernet);
    rules.nullPhonePasses = false;
    return m_session.guard(rules);
}

bool AlarmMessageModel::handOff(int code, const QByteArray &text, bool record)
{
    // The alarm pages record first, then submit; the log shows the text as
    // it went to the link (wrapped on the GSM modem).
    return HandOffCommand(m_session, handOffOrderFor(channelPageOf(m_page)), code, text, record);
}

QByteArray AlarmMessageModel::setCommand(AlarmPage page, int row, int column, bool on, const QByteArray &text,
                                         const QByteArray &pw)
{
    const int s = slot(page, row, column);
    // A row and column with no slot give an empty command.
    if (s < 0)
        return QByteArray();
    return settings::build(settings::at(setCode(s)), pw, {on ? "1" : "0", text});
}

QByteArray AlarmMessageModel::checkedSetCommand(int row, int column)
{
    const bool on = ticked(row, column);
    const QByteArray t = text(row, column);
    // The row's subject names the slot in the checks' messages; a refusal returns empty.
    if (!AlarmTextAtSet(t, on, QString::fromLocal8Bit(subject(m_page, row))))
        return QByteArray();
    return setCommand(m_page, row, column, on, t, m_session.currentEntry().setupPassword);
}

bool AlarmMessageModel::sendSet(int row, int column)
{
    const int s = slot(m_page, row, column);
    // The guard runs before the text checks, so an unconnected session never reaches them.
    if (s < 0 || !commandGuard())
        return false;
    const QByteArray command = checkedSetCommand(row, column);
    return !command.isEmpty() && handOff(setCode(s), command, true);
}

bool AlarmMessageModel::sendRead(int row, int column)
{
    const int s = slot(m_page, row, column);
    if (s < 0 || !commandGuard())
        return false;
    const QByteArray command = settings::readCommand({settings::Read::Slot, s}, m_session.currentEntry().enquiryPassword);
    // Reads are handed on without recording; sets pass true.
    return handOff(readCode(s), command, false);
}

bool AlarmMessageModel::recordCell(int row, int column)
{
    const int s = slot(m_page, row, column);
    if (s < 0)
        return false;
    const QByteArray command = checkedSetCommand(row, column);
    if (command.isEmpty())
        return false;
    // Needs no guard, so a cell can be recorded while nothing is connected.
    m_session.batchTable().RecordCommand(setCode(s), command);
    return true;
}

// ---- replies ----------------------------------------------------------------

bool AlarmMessageModel::readBack(int s, const QByteArray &reply)
{
    AlarmPage page;
    int row = 0, column = 0;
    // A slot of the other page, or an empty reply, leaves every cell as it is.
    if (!locate(s, &page, &row, &column) || page != m_page || reply.isEmpty())
        return false;
    Cell *c = cell(row, column);
    QByteArray t = reply;
    // A leading digit and the byte after it are stripped: "1,HIGH" ticks the box and keeps "HIGH".
    // Without a leading digit the box stays as it was and the whole reply becomes the text.
    if (t.startsWith('1')) {
        c->ticked = true;
        t.remove(0, 2);
    } else if (t.startsWith('0')) {
        c->ticked = false;
        t.remove(0, 2);
    }
    t.replace("ALRM!", "ALARM!");
    // Slot 15 of the IN page also has "ALM!" spelled out.
    if (m_page == AlarmPage::In && s == 15)
        t.replace("ALM!", "ALARM!");
    AlarmTextOnChange(t); // a text over 60 bytes: as if typed
    c->text = t;
    emit cellChanged(row, column);
    return true;
}

// WM_USER+15: "Clear"
void AlarmMessageModel::clear()
{
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < Columns; ++column) {
            Cell *c = cell(row, column);
            // Only the texts are cleared, and the boxes keep their state; cells that were already
            // empty send no signal.
            if (!c->text.isEmpty()) {
                c->text.clear();
                emit cellChanged(row, column);
            }
        }
    }
    // Sent even when no cell had text.
    emit valuesReplaced();
}

} // namespace kaspen
