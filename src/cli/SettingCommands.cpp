/*
 * Resolves setting names given on the command line against the model's catalogue of fields, and
 * runs the settings, get and set commands on a connected logger. checkNames and checkPairs only
 * check names and values. list, listRead, get and set use LoggerReads to fetch the rows that
 * report the fields, waiting on each read, and set pushes each changed row through its page. Each
 * command stops at the first bad name or failed exchange, returning a usage or refusal exit code
 * or that exchange's result code.
 */
#include "cli/SettingCommands.h"

#include "base/MessageSink.h"
#include "cli/CliApp.h"
#include "pages/LoggerReads.h"
#include "pages/PageSet.h"
#include "pages/SettingControls.h"
#include "session/LogJournal.h"
#include "session/MainModel.h"
#include "session/ModelCode.h"

#include <map>

namespace kaspen::settingscli {

namespace {

using settings::FieldRef;

QByteArray local(const QString &s)
{
    return s.toLocal8Bit();
}

// Names resolve against every relay a logger may have; whether the logger
// has that relay is known once it answered.
std::vector<FieldRef> nameable(int modelCode)
{
    return settings::fieldsOf(modelOf(modelCode), settings::MaxRelays);
}

bool resolve(const std::vector<FieldRef> &fields, const QString &name, FieldRef *ref)
{
    // findField yields nothing for an unknown name, and the closest names are then told so that a
    // typo can be put right.
    if (const auto r = settings::findField(fields, name)) {
        *ref = *r;
        return true;
    }
    showMessage(QStringLiteral("\"%1\" is no setting of this model. The closest: %2")
                    .arg(name, settings::closestNames(fields, name).join(QStringLiteral("; "))));
    return false;
}

// Why a field takes no value of its own, or an empty text.
QString notSettable(const FieldRef &r)
{
    // Read-only fields and choice fields with a single choice are refused; any other field gives
    // an empty text, meaning a value may be given.
    const settings::Field &f = r.def();
    if (f.readOnly)
        return QStringLiteral("%1 is set by the humidity calibration, not by a value.").arg(f.name);
    if (f.check == settings::Check::Choice && f.choices.size() == 1)
        return QStringLiteral("%1 is always %2 on its page.").arg(f.name, QString::fromLocal8Bit(f.choices.front().text));
    return QString();
}

int relayCount(PageSet &pages)
{
    // A negative relay count from the profile is taken as 0, so every relay field with an index
    // above 0 is then beyond the logger's relays.
    return std::max(0, pages.main().session().profile().relayCount);
}

// A field of a relay the logger does not have.
bool beyondRelays(PageSet &pages, const FieldRef &r)
{
    const settings::Family f = r.entry->family;
    const bool relay = f == settings::Family::RelaySwitch || f == settings::Family::RelayTimeLapse
        || f == settings::Family::RelayAssociation;
    // Fields that are not relay fields always pass; with 2 relays, a relay field of index 2 passes
    // and one of index 3 is refused.
    if (!relay || r.entry->index <= relayCount(pages))
        return false;
    showMessage(QStringLiteral("%1: the logger has %2 relays.").arg(r.def().name).arg(relayCount(pages)));
    return true;
}

// Runs the reads and waits for them; 0, or the result of the one that failed
// (told on out as the status text), or ExitRefused.
int runReads(PageSet &pages, LoggerReads &reads, const std::vector<settings::ReadRequest> &wanted, const Output &out)
{
    if (wanted.empty() || !reads.start(wanted))
        return 0;
    batchcli::waitUntil([&] { return !reads.running(); });
    // A negative read result becomes ExitRefused; a positive one is returned as it is, after the
    // failed read and the status text are printed.
    if (reads.result() < 0)
        return cli::ExitRefused;
    if (reads.result() != 0) {
        out(local(settings::readName(reads.failedRead())) + '\t' + local(pages.main().exchange().statusText()) + '\n');
        return reads.result();
    }
    return 0;
}

QByteArray fieldLine(const settings::Field &f, int code)
{
    return local(f.name) + '\t' + QByteArray::number(code) + '\t' + local(f.unit) + '\t' + local(settings::rangeText(f));
}

bool isPassword(const settings::Entry &e)
{
    return e.family == settings::Family::Passwords;
}

} // namespace

settings::Models modelOf(int modelCode)
{
    return modelCode == ModelOrvelB ? settings::OrvelB : settings::OrvelA;
}

int checkNames(int modelCode, const QStringList &names)
{
    if (names.isEmpty()) {
        showMessage(QStringLiteral("get needs the name of at least one setting (kaspen-cli settings lists them)"));
        return cli::ExitUsage;
    }
    const std::vector<FieldRef> fields = nameable(modelCode);
    FieldRef ref;
    for (const QString &name : names) {
        if (!resolve(fields, name, &ref))
            return cli::ExitUsage;
        // Fields that no read reports are refused here from the model code alone, before any
        // logger is involved.
        if (ref.entry->read == settings::Read::None) {
            showMessage(QStringLiteral("%1 cannot be read: no read of the logger reports it.").arg(ref.def().name));
            return cli::ExitRefused;
        }
    }
    return 0;
}

int checkPairs(int modelCode, const QStringList &pairs)
{
    // Pairs come as NAME VALUE, so an odd count such as 3 arguments leaves a name without its
    // value and is a usage error.
    if (pairs.isEmpty() || pairs.size() % 2 != 0) {
        showMessage(QStringLiteral("set needs pairs of a setting's name and its value (kaspen-cli settings lists them)"));
        return cli::ExitUsage;
    }
    const std::vector<FieldRef> fields = nameable(modelCode);
    FieldRef ref;
    for (int i = 0; i < pairs.size(); i += 2) {
        if (!resolve(fields, pairs[i], &ref))
            return cli::ExitUsage;
        const QString refusal = notSettable(ref);
        QString why;
        if (!refusal.isEmpty()) {
            showMessage(refusal);
            return cli::ExitRefused;
        }
        // valueFromPerson turns the typed text into the bytes the field holds, or leaves the
        // reason it refused in why.
        const auto value = settings::valueFromPerson(ref.def(), pairs[i + 1], &why);
        if (!value) {
            showMessage(QStringLiteral("%1: %2.").arg(ref.def().name, why));
            return cli::ExitRefused;
        }
        const int limit = ref.def().typingLimit;
        // A limit of 0 or less means no limit; with a limit of 4, a value of 5 bytes is refused.
        if (limit > 0 && value->size() > limit) {
            // The page's edit takes no more characters than this.
            showMessage(QStringLiteral("%1 takes at most %2 characters.").arg(ref.def().name).arg(limit));
            return cli::ExitRefused;
        }
    }
    return 0;
}

int list(int modelCode, const Output &out)
{
    const settings::Models model = modelOf(modelCode);
    // With no connected logger, the model's default relay count decides how many relay fields are
    // listed.
    for (const FieldRef &r : settings::fieldsOf(model, settings::defaultRelayCount(model)))
        out(fieldLine(r.def(), r.entry->code) + '\n');
    return 0;
}

int listRead(PageSet &pages, bool messages, const Output &out)
{
    const std::vector<FieldRef> fields =
        settings::fieldsOf(modelOf(pages.main().session().modelCode()), relayCount(pages));
    std::vector<const settings::Entry *> entries;
    // Message-slot rows are left out of the reads unless messages is set, because each slot is a
    // read of its own.
    for (const FieldRef &r : fields)
        if (messages || r.entry->read != settings::Read::Slot)
            entries.push_back(r.entry);
    LoggerReads reads(pages.main());
    if (const int r = runReads(pages, reads, LoggerReads::readsFor(entries), out))
        return r;
    for (const FieldRef &r : fields) {
        const settings::Entry &e = *r.entry;
        QString value;
        // The value column explains a missing value: no read reports it, slots were not read,
        // passwords are hidden, or the reply lacked the row. Otherwise fromRead parses the reply
        // into the row's values and r.field picks this field's column.
        if (e.read == settings::Read::None)
            value = QStringLiteral("(no read reports it)");
        else if (e.read == settings::Read::Slot && !messages)
            value = QStringLiteral("(message slots are read with --messages)");
        else if (isPassword(e))
            value = QStringLiteral("(hidden: kaspen-cli get shows it)");
        else if (const auto v = settings::fromRead(e, reads.text(settings::readOf(e))))
            value = settings::shownValue(r.def(), v->at(r.field), false);
        else
            value = QStringLiteral("(%1 did not report it)").arg(settings::readName(settings::readOf(e)));
        out(fieldLine(r.def(), e.code) + '\t' + LogJournal::escapedText(value) + '\n');
    }
    return 0;
}

int get(PageSet &pages, const QStringList &names, const Output &out)
{
    const std::vector<FieldRef> fields = nameable(pages.main().session().modelCode());
    std::vector<FieldRef> wanted;
    std::vector<const settings::Entry *> entries;
    for (const QString &name : names) {
        FieldRef ref;
        if (!resolve(fields, name, &ref))
            return cli::ExitUsage;
        if (beyondRelays(pages, ref))
            return cli::ExitRefused;
        wanted.push_back(ref);
        entries.push_back(ref.entry);
    }
    LoggerReads reads(pages.main());
    if (const int r = runReads(pages, reads, LoggerReads::readsFor(entries), out))
        return r;
    int exitCode = 0;
    for (const FieldRef &r : wanted) {
        const settings::ReadRequest read = settings::readOf(*r.entry);
        // A row missing from its read's reply is still printed, with a note, and makes the command
        // return ResultDataError while the remaining names are still printed.
        if (const auto v = settings::fromRead(*r.entry, reads.text(read))) {
            out(local(r.def().name) + '\t' + LogJournal::escapedText(settings::shownValue(r.def(), v->at(r.field)))
                + '\n');
        } else {
            out(local(r.def().name) + '\t' + local(QStringLiteral("(%1 did not report it)").arg(settings::readName(read)))
                + '\n');
            exitCode = ResultDataError;
        }
    }
    return exitCode;
}

int set(PageSet &pages, const QStringList &pairs, const Output &out)
{
    MainModel &model = pages.main();
    const std::vector<FieldRef> fields = nameable(model.session().modelCode());
    // The rows in the order first named, each with the fields given for it.
    std::vector<const settings::Entry *> rows;
    std::map<const settings::Entry *, std::map<int, QByteArray>> given;
    // Steps over NAME VALUE pairs; a trailing name with no value is never looked at.
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        FieldRef ref;
        if (!resolve(fields, pairs[i], &ref))
            return cli::ExitUsage;
        if (beyondRelays(pages, ref))
            return cli::ExitRefused;
        QString why;
        const auto value = settings::valueFromPerson(ref.def(), pairs[i + 1], &why);
        if (!value) {
            showMessage(QStringLiteral("%1: %2.").arg(ref.def().name, why));
            return cli::ExitRefused;
        }
        // given.count is checked before given[] creates the row's entry; a field named twice keeps
        // the last value given.
        if (!given.count(ref.entry))
            rows.push_back(ref.entry);
        given[ref.entry][ref.field] = *value;
    }
    for (const settings::Entry *e : rows) {
        // The row's other fields are what the logger holds now.
        settings::Values values(qsizetype(e->fields.size()));
        // Only a row whose every field was given skips the read; a row of 3 fields with 2 given
        // reads the row, so the third keeps the logger's value.
        if (given[e].size() < e->fields.size()) {
            LoggerReads reads(model);
            if (const int r = runReads(pages, reads, {settings::readOf(*e)}, out))
                return r;
            const auto now = settings::fromRead(*e, reads.text(settings::readOf(*e)));
            if (!now) {
                showMessage(QStringLiteral("%1: %2 did not report the row's other fields; nothing was sent.")
                                .arg(QString::fromLocal8Bit(e->name), settings::readName(settings::readOf(*e))));
                // Stops before anything is sent, so the row never goes out with its unread fields
                // left default-constructed.
                return ResultDataError;
            }
            values = *now;
        }
        for (const auto &[field, value] : given[e])
            values[field] = value;
        bool handedOn = false;
        // runToEnd runs the page's send and waits for the exchange; handedOn tells whether the
        // page took the row at all.
        const int result = model.runToEnd([&] { handedOn = settingcontrols::sendThroughPage(pages, *e, values); });
        // Either the page not taking the row or a negative result ends the command as ExitRefused,
        // and no further rows are sent.
        if (!handedOn || result < 0)
            return cli::ExitRefused;
        out(e->name + '\t' + local(model.exchange().statusText()) + '\n');
        // Rows already sent stay sent; the first result other than success stops the remaining
        // rows.
        if (result != ResultSuccess)
            return result;
    }
    return 0;
}

} // namespace kaspen::settingscli
