/*
 * Lays out the device settings page: device properties, Ethernet and SMS upload groups, alarm
 * phone numbers, GSM status lamps and a read-only info box, all backed by DeviceSetupModel. Field
 * edits and list choices go to the model's setters, and the Set buttons call its send methods. The
 * model's changed signal runs refresh, which writes every value back with the widgets' signals
 * blocked so nothing echoes. Text crosses to and from the model as local 8-bit bytes, and
 * describeFields attaches limits and help from the settings catalogue once all widgets exist.
 */
#include "gui/pages/DeviceSetupPage.h"
#include "gui/common/QueuedMessages.h"

#include "session/Session.h"
#include "pages/device/DeviceSetupModel.h"
#include "gui/common/SetButtonWidget.h"
#include "gui/common/PasswordMasking.h"
#include "gui/common/SettingWidgets.h"
#include "protocol/CommandCodes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kaspen {

namespace {

// The model holds bytes, and the page converts them with the local 8-bit codec in both directions.
QString qs(const QByteArray &b) { return QString::fromLocal8Bit(b); }
QByteArray bytes(const QString &s) { return s.toLocal8Bit(); }

// Unlike edit and list, this sets no accessible name, because those helpers give the field its
// name.
QLabel *label(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// The name is trimmed, because label texts such as "Station ID " carry a trailing space.
QLineEdit *edit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setAccessibleName(name.trimmed());
    return e;
}

// No entry is selected until refresh sets the model's index. The width is based on 10 characters
// rather than the longest entry.
QComboBox *list(const QString &name, const QList<QByteArray> &entries, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setAccessibleName(name.trimmed());
    for (const auto &e : entries)
        c->addItem(qs(e));
    c->setCurrentIndex(-1);
    c->setMinimumContentsLength(10);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

// Text is written only when it differs, so the cursor and selection of a field being typed in stay
// put. Blocking keeps the model from being told its own value back.
void setText(QLineEdit *e, const QByteArray &text)
{
    const QString t = qs(text);
    if (e->text() != t) {
        const QSignalBlocker block(e);
        e->setText(t);
    }
}

// Same as setText: the index is set only on change, with signals blocked.
void setIndex(QComboBox *c, int index)
{
    if (c->currentIndex() != index) {
        const QSignalBlocker block(c);
        c->setCurrentIndex(index);
    }
}

} // namespace

DeviceSetupPage::DeviceSetupPage(DeviceSetupModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model)
{
    // Widgets first, then the connection, then one refresh to show what the model already holds.
    build();
    connect(m_model, &DeviceSetupModel::changed, this, &DeviceSetupPage::refresh);
    refresh();
}

DeviceSetupPage::~DeviceSetupPage() = default;

void DeviceSetupPage::build()
{
    DeviceSetupModel *m = m_model;
    auto *columns = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);


    // ---- Device Properties
    auto *props = new QGroupBox(QStringLiteral("Device Properties"), this);
    auto *pg = new QGridLayout(props);
    // Column 2 takes the spare width. Column 1 is the label column, with the same minimum in all
    // three left groups.
    pg->setColumnStretch(2, 1);
    // The three left groups share their column widths so the fields line up.
    constexpr int LabelColumnWidth = 165;
    pg->setColumnMinimumWidth(1, LabelColumnWidth);

    auto *setStation = new SetButtonWidget(QStringLiteral("Station ID"), props);
    m_stationId = edit(QStringLiteral("Station ID "), props);
    m_stationId->setObjectName(QStringLiteral("stationId"));
    pg->addWidget(setStation, 0, 0);
    pg->addWidget(label(QStringLiteral("Station ID "), m_stationId, props), 0, 1);
    pg->addWidget(m_stationId, 0, 2);

    auto *setPasswords = new SetButtonWidget(QStringLiteral("Enquiry Password and Setup Password"), props);
    m_enquiry = edit(QStringLiteral("Enquiry Password"), props);
    m_enquiry->setObjectName(QStringLiteral("enquiryPassword"));
    m_setup = edit(QStringLiteral("Setup Password"), props);
    m_setup->setObjectName(QStringLiteral("setupPassword"));
    auto *reset = new QPushButton(QStringLiteral("Reset"), props);
    reset->setObjectName(QStringLiteral("reset"));
    reset->setAccessibleName(QStringLiteral("Reset"));
    // The password Set button spans both password rows, centred vertically.
    pg->addWidget(setPasswords, 1, 0, 2, 1, Qt::AlignVCenter);
    pg->addWidget(label(QStringLiteral("Enquiry Password"), m_enquiry, props), 1, 1);
    pg->addWidget(m_enquiry, 1, 2);
    pg->addWidget(label(QStringLiteral("Setup Password"), m_setup, props), 2, 1);
    pg->addWidget(m_setup, 2, 2);
    pg->addWidget(reset, 2, 3);
    // Dots until the user asks to see them.
    ui::maskPasswordField(m_enquiry);
    ui::maskPasswordField(m_setup);
    pg->addWidget(ui::showPasswordsBox(props), 1, 3);

    auto *setDateTime = new SetButtonWidget(QStringLiteral("Date/Time"), props);
    m_dateTime = edit(QStringLiteral("Date/Time"), props);
    m_dateTime->setObjectName(QStringLiteral("dateTime"));
    m_dateTime->setPlaceholderText(QStringLiteral("yymmddHHMM"));
    // The "..." button asks the model to fill in the time. The field follows through changed and
    // refresh, not here.
    auto *now = new QPushButton(QStringLiteral("..."), props);
    now->setObjectName(QStringLiteral("now"));
    now->setAccessibleName(QStringLiteral("..."));
    now->setAccessibleDescription(QStringLiteral("Put the computer's time into Date/Time"));
    now->setToolTip(now->accessibleDescription());
    // The command's yymmddHHMM, shown as a date and time beside it.
    m_dateShown = new QLabel(props);
    m_dateShown->setObjectName(QStringLiteral("dateTimeShown"));
    m_dateShown->setAccessibleName(QStringLiteral("Date/Time as a date"));
    auto *dateRow = new QHBoxLayout;
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(m_dateTime, 1);
    dateRow->addWidget(m_dateShown);
    pg->addWidget(setDateTime, 3, 0);
    pg->addWidget(label(QStringLiteral("Date/Time"), m_dateTime, props), 3, 1);
    pg->addLayout(dateRow, 3, 2);
    pg->addWidget(now, 3, 3);

    auto *setLogging = new SetButtonWidget(QStringLiteral("Data Logging Interval"), props);
    m_logging = list(QStringLiteral("Data Logging Interval"), DeviceSetupModel::loggingIntervals(), props);
    m_logging->setObjectName(QStringLiteral("loggingInterval"));
    pg->addWidget(setLogging, 4, 0);
    pg->addWidget(label(QStringLiteral("Data Logging Interval"), m_logging, props), 4, 1);
    pg->addWidget(m_logging, 4, 2);

    left->addWidget(props);

    // ---- Ethernet Upload Setup (not on ORVEL-A)
    m_ethernetGroup = new QGroupBox(QStringLiteral("Ethernet Upload Setup"), this);
    m_ethernetGroup->setObjectName(QStringLiteral("ethernetUploadGroup"));
    auto *eg = new QGridLayout(m_ethernetGroup);
    eg->setColumnStretch(2, 1);
    eg->setColumnMinimumWidth(1, LabelColumnWidth);
    auto *setEthernet = new SetButtonWidget(QStringLiteral("Ethernet Upload Interval"), m_ethernetGroup);
    m_ethernetUpload = list(QStringLiteral("Ethernet Upload Interval"), DeviceSetupModel::ethernetUploadIntervals(),
                            m_ethernetGroup);
    m_ethernetUpload->setObjectName(QStringLiteral("ethernetUploadInterval"));
    eg->addWidget(setEthernet, 0, 0);
    eg->addWidget(label(QStringLiteral("Ethernet Upload Interval"), m_ethernetUpload, m_ethernetGroup), 0, 1);
    eg->addWidget(m_ethernetUpload, 0, 2);
    left->addWidget(m_ethernetGroup);
    // Visibility is decided once, at build time. refresh does not change it.
    m_ethernetGroup->setVisible(m->hasEthernetUpload());

    // ---- SMS Upload Setup
    auto *sms = new QGroupBox(QStringLiteral("SMS Upload Setup"), this);
    auto *sg = new QGridLayout(sms);
    sg->setColumnStretch(2, 1);
    sg->setColumnMinimumWidth(1, LabelColumnWidth);
    auto *setSms = new SetButtonWidget(QStringLiteral("SMS Upload Interval and Control Centre Number"), sms);
    m_smsUpload = list(QStringLiteral("SMS Upload Interval"), DeviceSetupModel::smsUploadIntervals(), sms);
    m_smsUpload->setObjectName(QStringLiteral("smsUploadInterval"));
    m_controlCentre = edit(QStringLiteral("Control Centre Number"), sms);
    m_controlCentre->setObjectName(QStringLiteral("controlCentre"));
    // The SMS Set button spans the interval row and the number row, since it sends both.
    sg->addWidget(setSms, 0, 0, 2, 1, Qt::AlignVCenter);
    sg->addWidget(label(QStringLiteral("SMS Upload Interval"), m_smsUpload, sms), 0, 1);
    sg->addWidget(m_smsUpload, 0, 2);
    sg->addWidget(label(QStringLiteral("Control Centre Number"), m_controlCentre, sms), 1, 1);
    sg->addWidget(m_controlCentre, 1, 2);
    left->addWidget(sms);
    left->addStretch(1);

    // ---- Alarm Phone Number
    auto *alarms = new QGroupBox(QStringLiteral("Alarm Phone Number"), this);
    auto *ag = new QGridLayout(alarms);
    ag->setColumnStretch(1, 1);
    ag->setColumnStretch(3, 1);
    std::array<QPushButton *, 8> alarmButtons{};
    for (int n = 1; n <= DeviceSetupModel::AlarmPhoneCount; ++n) {
        auto *b = new QPushButton(QStringLiteral(" %1").arg(n), alarms);
        b->setObjectName(QStringLiteral("alarmPhoneSet%1").arg(n));
        b->setAccessibleName(QString::number(n));
        b->setAccessibleDescription(QStringLiteral("Set alarm phone number %1").arg(n));
        b->setToolTip(b->accessibleDescription());
        b->setFixedWidth(36);
        auto *e = edit(QStringLiteral("Alarm Phone Number %1").arg(n), alarms);
        e->setObjectName(QStringLiteral("alarmPhone%1").arg(n));
        // Two columns of four: 1-4 left, 5-8 right.
        const int row = (n - 1) % 4, col = (n - 1) / 4 * 2;
        ag->addWidget(b, row, col);
        ag->addWidget(e, row, col + 1);
        alarmButtons[size_t(n - 1)] = b;
        m_alarmPhones[size_t(n - 1)] = e;
    }
    right->addWidget(alarms);

    // ---- GSM Network
    auto *gsm = new QGroupBox(QStringLiteral("GSM Network"), this);
    auto *gg = new QGridLayout(gsm);
    // Headings sit in row 0 and lamps in row 1 under them. The signal bar in row 2 spans columns 1
    // to 3, and column 3 takes the spare width.
    gg->addWidget(new QLabel(QStringLiteral("Module Status:"), gsm), 1, 0);
    auto *gsmHead = new QLabel(QStringLiteral("GSM Module"), gsm);
    auto *simHead = new QLabel(QStringLiteral("SIM Card"), gsm);
    m_gsmLamp = new QLabel(gsm);
    m_gsmLamp->setObjectName(QStringLiteral("gsmModuleLamp"));
    m_gsmLamp->setAccessibleName(QStringLiteral("GSM Module"));
    m_simLamp = new QLabel(gsm);
    m_simLamp->setObjectName(QStringLiteral("simCardLamp"));
    m_simLamp->setAccessibleName(QStringLiteral("SIM Card"));
    gg->addWidget(gsmHead, 0, 1, Qt::AlignHCenter);
    gg->addWidget(simHead, 0, 2, Qt::AlignHCenter);
    gg->addWidget(m_gsmLamp, 1, 1, Qt::AlignHCenter);
    gg->addWidget(m_simLamp, 1, 2, Qt::AlignHCenter);
    m_signal = new QProgressBar(gsm);
    m_signal->setObjectName(QStringLiteral("signalStrength"));
    m_signal->setAccessibleName(QStringLiteral("Network Signal Strength:"));
    // The model's signal strength is shown on a 0 to 100 scale.
    m_signal->setRange(0, 100);
    m_signal->setTextVisible(false);
    gg->addWidget(new QLabel(QStringLiteral("Network Signal Strength:"), gsm), 2, 0);
    gg->addWidget(m_signal, 2, 1, 1, 3);
    gg->setColumnStretch(3, 1);
    right->addWidget(gsm);

    // ---- Info
    auto *infoGroup = new QGroupBox(QStringLiteral("Info"), this);
    auto *ig = new QVBoxLayout(infoGroup);
    m_info = new QPlainTextEdit(infoGroup);
    m_info->setObjectName(QStringLiteral("info"));
    m_info->setAccessibleName(QStringLiteral("Info"));
    m_info->setReadOnly(true);
    // Tab moves focus out of the read-only box instead of typing a tab.
    m_info->setTabChangesFocus(true);
    ig->addWidget(m_info);
    right->addWidget(infoGroup, 1);

    // ---- wiring: every value goes to the model, the model refreshes us.
    // Fields act on every change of their text (typing, pasting, an on-screen
    // keyboard or a screen reader's edit action); refresh() blocks the
    // signals of what it sets, so the model's own updates do not come back.
    // A rule's message comes after the change has returned.
    using ui::afterReturn;
    // Using the model as the context object ends each connection if the model is destroyed.
    connect(m_stationId, &QLineEdit::textChanged, m, afterReturn([m](const QString &t) { m->setStationId(bytes(t)); }));
    connect(m_enquiry, &QLineEdit::textChanged, m, afterReturn([m](const QString &t) { m->setEnquiryPassword(bytes(t)); }));
    connect(m_setup, &QLineEdit::textChanged, m, afterReturn([m](const QString &t) { m->setSetupPassword(bytes(t)); }));
    connect(m_dateTime, &QLineEdit::textChanged, m, afterReturn([m](const QString &t) { m->setDateTime(bytes(t)); }));
    connect(m_controlCentre, &QLineEdit::textChanged, m,
            afterReturn([m](const QString &t) { m->setControlCentre(bytes(t)); }));
    // Each lambda captures its own 1-based n, so each field and button reaches its own alarm
    // phone.
    for (int n = 1; n <= DeviceSetupModel::AlarmPhoneCount; ++n) {
        connect(m_alarmPhones[size_t(n - 1)], &QLineEdit::textChanged, m,
                afterReturn([m, n](const QString &t) { m->setAlarmPhone(n, bytes(t)); }));
        connect(alarmButtons[size_t(n - 1)], &QPushButton::clicked, m, [m, n] { m->sendAlarmPhone(n); });
    }
    // The leave handlers run on Enter or loss of focus, after the text handlers have passed each
    // change.
    connect(m_stationId, &QLineEdit::editingFinished, m, afterReturn([m] { m->leaveStationId(); }));
    connect(m_enquiry, &QLineEdit::editingFinished, m, afterReturn([m] { m->leaveEnquiryPassword(); }));
    connect(m_setup, &QLineEdit::editingFinished, m, afterReturn([m] { m->leaveSetupPassword(); }));
    // activated fires only on a user's choice, never on refresh's setCurrentIndex. The chosen
    // index is passed to the model as it is.
    connect(m_logging, &QComboBox::activated, m, &DeviceSetupModel::setLoggingIndex);
    connect(m_ethernetUpload, &QComboBox::activated, m, &DeviceSetupModel::setEthernetUploadIndex);
    connect(m_smsUpload, &QComboBox::activated, m, &DeviceSetupModel::setSmsUploadIndex);

    connect(setStation, &QPushButton::clicked, m, &DeviceSetupModel::sendStationId);
    connect(setPasswords, &QPushButton::clicked, m, &DeviceSetupModel::sendPasswords);
    connect(reset, &QPushButton::clicked, m, &DeviceSetupModel::sendReset);
    connect(setDateTime, &QPushButton::clicked, m, &DeviceSetupModel::sendDateTime);
    connect(now, &QPushButton::clicked, m, &DeviceSetupModel::fillDateTimeNow);
    connect(setLogging, &QPushButton::clicked, m, &DeviceSetupModel::sendLoggingInterval);
    connect(setEthernet, &QPushButton::clicked, m, &DeviceSetupModel::sendEthernetUpload);
    connect(setSms, &QPushButton::clicked, m, &DeviceSetupModel::sendSmsUpload);

    setStation->setObjectName(QStringLiteral("setStationId"));
    setPasswords->setObjectName(QStringLiteral("setPasswords"));
    setDateTime->setObjectName(QStringLiteral("setDateTime"));
    setLogging->setObjectName(QStringLiteral("setLoggingInterval"));
    setEthernet->setObjectName(QStringLiteral("setEthernetUpload"));
    setSms->setObjectName(QStringLiteral("setSmsUpload"));
    // This must come after every widget is created, since it reads the fields.
    describeFields();
}

void DeviceSetupPage::describeFields()
{
    // Limits, values and help of every field as the catalogue of settings has them.
    using settingwidgets::field;
    // Each entry pairs a widget with a catalogue code and field name. Both passwords share one
    // code, and the SMS interval shares one with the control centre number, so the name picks the
    // field.
    const struct {
        QWidget *widget;
        int code;
        const char *name;
    } fields[] = {
        {m_stationId, codes::StationId, "Station ID"},
        {m_enquiry, codes::Passwords, "Enquiry Password"},
        {m_setup, codes::Passwords, "Setup Password"},
        {m_dateTime, codes::DateTime, "Date/Time"},
        {m_logging, codes::LogInterval, "Data Logging Interval"},
        {m_ethernetUpload, codes::UploadSetup, "Ethernet Upload Interval"},
        {m_smsUpload, codes::ControlCentre, "SMS Upload Interval"},
        {m_controlCentre, codes::ControlCentre, "Control Centre Number"},
    };
    for (const auto &f : fields) {
        const settings::Field &def = field(f.code, QString::fromLatin1(f.name));
        settingwidgets::describe(f.widget, def);
        // Only line edits get typing limits, so lists are described but not limited.
        if (auto *edit = qobject_cast<QLineEdit *>(f.widget))
            settingwidgets::limitTyping(edit, def);
    }
    for (int n = 1; n <= DeviceSetupModel::AlarmPhoneCount; ++n) {
        // Alarm phone n uses the first field of entry AlarmPhoneBase + n. For example, n=3 reads
        // entry AlarmPhoneBase + 3. These fields get no typing limit here.
        const settings::Entry &e = settings::at(codes::AlarmPhoneBase + n);
        settingwidgets::describe(m_alarmPhones[size_t(n - 1)], e.fields.front());
    }
}

void DeviceSetupPage::refresh()
{
    const DeviceSetupModel &m = *m_model;
    setText(m_stationId, m.stationId());
    setText(m_enquiry, m.enquiryPassword());
    setText(m_setup, m.setupPassword());
    setText(m_dateTime, m.dateTime());
    // The label stays blank when the shown form equals the raw text, so the same string never
    // appears twice.
    const QString shown = settings::shownValue(settingwidgets::field(codes::DateTime, QStringLiteral("Date/Time")), m.dateTime());
    m_dateShown->setText(shown == QString::fromLocal8Bit(m.dateTime()) ? QString() : shown);
    setText(m_controlCentre, m.controlCentre());
    for (int n = 1; n <= DeviceSetupModel::AlarmPhoneCount; ++n)
        setText(m_alarmPhones[size_t(n - 1)], m.alarmPhone(n));
    setIndex(m_logging, m.loggingIndex());
    setIndex(m_ethernetUpload, m.ethernetUploadIndex());
    setIndex(m_smsUpload, m.smsUploadIndex());
    // The lamp pixmap follows the on or off state, and the accessible description says "on" or
    // "off" for screen readers.
    m_gsmLamp->setPixmap(lampPixmap(m.gsmModuleOn()));
    m_gsmLamp->setAccessibleDescription(m.gsmModuleOn() ? QStringLiteral("on") : QStringLiteral("off"));
    m_simLamp->setPixmap(lampPixmap(m.simCardOn()));
    m_simLamp->setAccessibleDescription(m.simCardOn() ? QStringLiteral("on") : QStringLiteral("off"));
    m_signal->setValue(m.signalStrength());
    const QString info = qs(m.info());
    // Replacing the text only on change keeps the scroll position and selection of an unchanged
    // info box.
    if (m_info->toPlainText() != info)
        m_info->setPlainText(info);
}

} // namespace kaspen
