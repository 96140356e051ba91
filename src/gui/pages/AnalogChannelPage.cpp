/*
 * The analog channel page over AnalogChannelModel: temperature sensor rows, humidity calibration,
 * the humidity sensor, the analog channel editor and its table. Every limit edit is made through
 * limitEdit, which records a LimitBinding in m_limits. refresh walks that list to show the model's
 * values, and eventFilter walks it to tell the model when the user leaves an edit. The model's
 * rebuilt signal rebuilds the channel list and table cells, and its changed signal refreshes every
 * value. All writes into widgets block their signals, so showing a value never reaches the model
 * as an edit.
 */
#include "gui/pages/AnalogChannelPage.h"
#include "gui/common/QueuedMessages.h"
#include "gui/common/Pictures.h"

#include "gui/common/SetButtonWidget.h"
#include "gui/common/SettingWidgets.h"
#include "pages/channels/AnalogChannelModel.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QValidator>
#include <QVBoxLayout>

namespace kaspen {

namespace {

QString qs(const QByteArray &b) { return QString::fromLocal8Bit(b); }
QByteArray bytes(const QString &s) { return s.toLocal8Bit(); }

constexpr int RowHeight = 21;
constexpr int EditWidth = 64;
constexpr int ModeWidth = 168;
// One width per table column, in the same order as analogHeads.
const int ColumnWidths[] = {125, 170, 130, 130, 130, 130, 130};

// Limits what the user types, not what the page puts into the field (a
// longer value read from the logger shows whole).
class TypingLimit : public QValidator {
public:
    // m_chars is the number of characters the user may type, taken from the catalogue or the
    // model.
    TypingLimit(int chars, QObject *parent) : QValidator(parent), m_chars(chars) {}
    State validate(QString &input, int &) const override
    {
        // Only the length is checked, and the result is never Intermediate. With a limit of 6,
        // "12.345" is accepted and a seventh character is refused.
        return input.size() > m_chars ? Invalid : Acceptable;
    }

private:
    int m_chars;
};

QLabel *header(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The catalogue's field behind a limit edit (null for the actual humidity of
// the calibration, which is no setting). The analog edits stand for every
// analog channel: channel 01's field describes them.
const settings::Field *catalogueField(LimitField field, int sensor)
{
    QString owner;
    // The actual humidity has no catalogue field. Callers then fall back to the model's
    // LimitMaxChars and get no tooltip or unit.
    switch (field) {
    case LimitField::HumidityActual: return nullptr;
    case LimitField::HumidityHigh:
    case LimitField::HumidityLow: owner = QStringLiteral("Humidity Sensor"); break;
    case LimitField::TemperatureHigh:
    case LimitField::TemperatureLow: owner = AnalogChannelModel::sensorSubject(sensor); break;
    default: owner = QStringLiteral("Analog Channel 01"); break;
    }
    // Temperature limits use the sensor's own code, humidity limits the humidity code, and every
    // analog field uses analog channel 01's code (CodeAnalogBase + 1).
    const int code = field == LimitField::TemperatureHigh || field == LimitField::TemperatureLow
        ? AnalogChannelModel::sensorCode(sensor)
        : field == LimitField::HumidityHigh || field == LimitField::HumidityLow ? AnalogChannelModel::CodeHumidity
                                                                                : AnalogChannelModel::CodeAnalogBase + 1;
    // labels is indexed by the numeric value of LimitField, so its order must follow the enum's
    // order.
    static const char *const labels[] = {"", "Alert High", "Alert Low", "Alert High", "Alert Low",
                                         "Upper Limit", "Lower Limit", "Start Zero", "Alert High", "Alert Low"};
    // The full name is the owner plus the label, such as "Humidity Sensor Alert High". field()
    // falls back to the entry's first field when no field has that name.
    return &settingwidgets::field(code, owner + QLatin1Char(' ') + QLatin1String(labels[int(field)]));
}

void showMode(QComboBox *c, const AnalogChannelModel::Mode &m)
{
    const QSignalBlocker block(c);
    // An index of -1 leaves the list with no item chosen.
    if (c->currentIndex() != m.index)
        c->setCurrentIndex(m.index);
    // A mode number without an entry shows as it came.
    c->setPlaceholderText(m.index < 0 ? qs(m.shown) : QString());
    c->setEnabled(m.enabled);
}

void showEdit(QLineEdit *e, const LimitEdit &v)
{
    const QString t = qs(v.text);
    // Text is written only when it differs, with signals blocked. This avoids a textChanged call
    // back into the model and keeps the cursor of an edit being typed in.
    if (e->text() != t) {
        const QSignalBlocker block(e);
        e->setText(t);
    }
    // The enabled state is applied on every refresh, even when the text is unchanged.
    e->setEnabled(v.enabled);
}

void showText(QLineEdit *e, const QByteArray &text)
{
    // Like showEdit, but for edits whose enabled state the model does not control.
    const QString t = qs(text);
    if (e->text() != t) {
        const QSignalBlocker block(e);
        e->setText(t);
    }
}

} // namespace

QColor AnalogChannelPage::rowBackground(int row)
{
    // Table row shades come from ui::rowShade, the shading shared with other tables.
    return ui::rowShade(row);
}

AnalogChannelPage::AnalogChannelPage(AnalogChannelModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model)
{
    // build creates every widget before the connections. rebuildTable must run before refresh so
    // the table has rows for refresh to fill.
    build();
    connect(m_model, &AnalogChannelModel::rebuilt, this, &AnalogChannelPage::rebuildTable);
    connect(m_model, &AnalogChannelModel::changed, this, &AnalogChannelPage::refresh);
    rebuildTable();
    refresh();
}

AnalogChannelPage::~AnalogChannelPage() = default;

QLineEdit *AnalogChannelPage::limitEdit(QWidget *parent, LimitField field, int sensor, bool limited)
{
    auto *e = new QLineEdit(parent);
    e->setAccessibleName(LimitSubject(field, sensor));
    e->setFixedWidth(EditWidth);
    const settings::Field *f = catalogueField(field, sensor);
    // The actual humidity has no catalogue field and uses the model's LimitMaxChars instead.
    const int chars = f ? f->typingLimit : AnalogChannelModel::LimitMaxChars;
    // Without limited, or with a limit of zero, the edit takes text of any length.
    if (limited && chars > 0)
        e->setValidator(new TypingLimit(chars, e));
    if (f)
        settingwidgets::describe(e, *f);
    // The page filters the edit's events so that leaving it can be reported through leaveLimit.
    e->installEventFilter(this);
    connect(e, &QLineEdit::textChanged, m_model,
            ui::afterReturn([m = m_model, field, sensor](const QString &t) { m->editLimit(field, sensor, bytes(t)); }));
    // Every limit edit is registered here, and both refresh and eventFilter find edits only
    // through this list.
    m_limits.push_back({e, field, sensor});
    return e;
}

QWidget *AnalogChannelPage::limitCell(QWidget *parent, LimitField field, int sensor, bool limited)
{
    QLineEdit *e = limitEdit(parent, field, sensor, limited);
    const settings::Field *f = catalogueField(field, sensor);
    // A unit label is added only when a catalogue field exists. The actual humidity gets its
    // "(RH)" label in build instead.
    return f ? settingwidgets::withUnit(e, *f) : e;
}

QComboBox *AnalogChannelPage::modeList(QWidget *parent, const QString &name, std::function<void(int)> chosen)
{
    auto *c = new QComboBox(parent);
    c->setAccessibleName(name);
    // Every mode list, including the sensor and analog lists, carries the humidity sensor mode's
    // tooltip.
    c->setToolTip(settings::tooltip(settingwidgets::field(AnalogChannelModel::CodeHumidity,
                                                          QStringLiteral("Humidity Sensor Operation Mode"))));
    c->setMinimumWidth(ModeWidth);
    for (const QByteArray &n : AnalogChannelModel::modeNames())
        c->addItem(qs(n));
    // The list starts with nothing chosen until refresh shows the model's mode.
    c->setCurrentIndex(-1);
    // showMode blocks this signal, so chosen runs only for the user's own choices.
    connect(c, &QComboBox::currentIndexChanged, m_model, ui::afterReturn([chosen](int index) { chosen(index); }));
    return c;
}

void AnalogChannelPage::build()
{
    AnalogChannelModel *m = m_model;
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(6, 6, 6, 6);

    // ---- Temperature & Humidity Channel Setup
    auto *th = new QGroupBox(QStringLiteral("Temperature && Humidity Channel Setup"), this);
    auto *g = new QGridLayout(th);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    // columns: 0 set, 1 row name, 2 mode, 3 high, 4 low, 5 gap, 6 delay set, 7 delay, 8 gap, 9 serial
    g->addWidget(header(QStringLiteral("Operation Mode"), th), 0, 2);
    g->addWidget(header(QStringLiteral("Alert High"), th), 0, 3);
    g->addWidget(header(QStringLiteral("Alert Low"), th), 0, 4);
    g->addWidget(header(QStringLiteral("Alarm Delay Time"), th), 0, 6, 1, 2);
    auto *checkSn = new QPushButton(QStringLiteral("Check Sensor SN"), th);
    checkSn->setObjectName(QStringLiteral("checkSensorSn"));
    checkSn->setAccessibleName(QStringLiteral("Check Sensor SN"));
    checkSn->setAutoDefault(false);
    g->addWidget(checkSn, 0, 9);
    connect(checkSn, &QPushButton::clicked, m, &AnalogChannelModel::checkSensorSerialNumbers);
    // Columns 5 and 8 are empty and only keep the delay and serial blocks apart.
    g->setColumnMinimumWidth(5, 14);
    g->setColumnMinimumWidth(8, 14);

    for (int n = 1; n <= AnalogChannelModel::SensorCount; ++n) {
        // Row 0 holds the headings, so sensor n sits in grid row n.
        const int row = n;
        const QString subject = AnalogChannelModel::sensorSubject(n);
        auto *set = new SetButtonWidget(subject, th);
        set->setObjectName(QStringLiteral("setSensor%1").arg(n));
        connect(set, &QPushButton::clicked, m, [m, n] { m->setSensor(n); });
        g->addWidget(set, row, 0);
        g->addWidget(new QLabel(subject, th), row, 1);
        // The per-sensor arrays are indexed from 0, hence n - 1.
        m_sensorModes[size_t(n - 1)] =
            modeList(th, subject + QStringLiteral(" Operation Mode"), [m, n](int i) { m->setSensorMode(n, i); });
        g->addWidget(m_sensorModes[size_t(n - 1)], row, 2);
        // Sensors 3 to 8 have no typing limit; leaving shortens them.
        g->addWidget(limitCell(th, LimitField::TemperatureHigh, n, n <= 2), row, 3);
        g->addWidget(limitCell(th, LimitField::TemperatureLow, n, n <= 2), row, 4);

        auto *setDelay = new SetButtonWidget(QStringLiteral("Alarm Delay Time %1").arg(n), th);
        setDelay->setObjectName(QStringLiteral("setDelay%1").arg(n));
        connect(setDelay, &QPushButton::clicked, m, [m, n] { m->setDelay(n); });
        g->addWidget(setDelay, row, 6);
        auto *delay = new QLineEdit(th);
        delay->setObjectName(QStringLiteral("delay%1").arg(n));
        delay->setAccessibleName(subject + QStringLiteral(" Alarm Delay Time"));
        delay->setFixedWidth(EditWidth);
        // The delay edits are filtered too, and eventFilter recognises them through m_delays.
        delay->installEventFilter(this);
        connect(delay, &QLineEdit::textChanged, m, ui::afterReturn([m, n](const QString &t) { m->editDelay(n, bytes(t)); }));
        const settings::Entry &delayEntry = settings::at(AnalogChannelModel::CodeDelayBase + n);
        // The delay's tooltip comes from the first field of its entry, CodeDelayBase + n.
        settingwidgets::describe(delay, delayEntry.fields.front());
        m_delays[size_t(n - 1)] = delay;
        g->addWidget(delay, row, 7);

        auto *sn = new QLineEdit(th);
        sn->setObjectName(QStringLiteral("serial%1").arg(n));
        sn->setAccessibleName(subject + QStringLiteral(" SN"));
        sn->setReadOnly(true); // filled by the logger
        sn->setMinimumWidth(130);
        m_serials[size_t(n - 1)] = sn;
        g->addWidget(sn, row, 9);
    }

    // Auto Calibration row
    const int calRow = AnalogChannelModel::SensorCount + 1;
    auto *calibrate = new SetButtonWidget(QStringLiteral("Humidity"), th);
    calibrate->setObjectName(QStringLiteral("calibrateHumidity"));
    calibrate->setAccessibleName(QStringLiteral("Calibrate Humidity"));
    calibrate->setToolTip(calibrate->accessibleName());
    connect(calibrate, &QPushButton::clicked, m, &AnalogChannelModel::calibrate);
    g->addWidget(calibrate, calRow, 0);
    g->addWidget(new QLabel(QStringLiteral("Auto Calibration "), th), calRow, 1);
    auto *calBox = new QHBoxLayout;
    // The actual humidity is a limit edit with sensor 0. It is limited to LimitMaxChars and
    // refreshed from the model's humidity group.
    QLineEdit *actual = limitEdit(th, LimitField::HumidityActual, 0, true);
    actual->setObjectName(QStringLiteral("actualHumidity"));
    calBox->addWidget(actual);
    calBox->addWidget(new QLabel(QStringLiteral("(RH)"), th));
    calBox->addStretch(1);
    g->addLayout(calBox, calRow, 2);

    // Humidity Sensor row: its own small grid of five numbers
    const int humRow = calRow + 1;
    auto *setHumidity = new SetButtonWidget(QStringLiteral("Humidity Sensor"), th);
    setHumidity->setObjectName(QStringLiteral("setHumidity"));
    connect(setHumidity, &QPushButton::clicked, m, &AnalogChannelModel::setHumidity);
    // The button, label and mode list go one row lower than humRow, so they line up with the
    // values of the numbers grid rather than its headings.
    g->addWidget(setHumidity, humRow + 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Humidity Sensor"), th), humRow + 1, 1);
    m_humidityMode = modeList(th, QStringLiteral("Humidity Sensor Operation Mode"), [m](int i) { m->setHumidityMode(i); });
    g->addWidget(m_humidityMode, humRow + 1, 2);
    // These three read-only edits are not in m_limits. refresh fills them from the humidity group
    // with showText.
    auto readOnly = [&](const QString &name) {
        auto *e = new QLineEdit(th);
        e->setAccessibleName(name);
        e->setReadOnly(true);
        e->setFixedWidth(EditWidth);
        return e;
    };
    m_humidityUpper = readOnly(QStringLiteral("Humidity Sensor Upper limit"));
    m_humidityLower = readOnly(QStringLiteral("Humidity Sensor Lower limit"));
    m_humidityZero = readOnly(QStringLiteral("Humidity Sensor Start Zero"));
    auto readOnlyCell = [&](QLineEdit *e, LimitField field) {
        // The unit comes from the humidity sensor's Alert High field, while each edit's tooltip
        // comes from its own field.
        const settings::Field &f = *catalogueField(LimitField::HumidityHigh, 0);
        const settings::Field &own = settingwidgets::field(
            AnalogChannelModel::CodeHumidity,
            field == LimitField::AnalogUpper ? QStringLiteral("Humidity Sensor Upper Limit")
            : field == LimitField::AnalogLower ? QStringLiteral("Humidity Sensor Lower Limit")
                                               : QStringLiteral("Humidity Sensor Start Zero"));
        settingwidgets::describe(e, own);
        return settingwidgets::withUnit(e, f);
    };
    auto *numbers = new QGridLayout;
    numbers->setHorizontalSpacing(6);
    numbers->setVerticalSpacing(1);
    const QStringList heads = {QStringLiteral("Upper Limit"), QStringLiteral("Lower Limit"), QStringLiteral("Start Zero"),
                               QStringLiteral("Alert High"), QStringLiteral("Alert Low")};
    for (int i = 0; i < heads.size(); ++i)
        numbers->addWidget(header(heads[i], th), 0, i);
    numbers->addWidget(readOnlyCell(m_humidityUpper, LimitField::AnalogUpper), 1, 0);
    numbers->addWidget(readOnlyCell(m_humidityLower, LimitField::AnalogLower), 1, 1);
    numbers->addWidget(readOnlyCell(m_humidityZero, LimitField::AnalogZero), 1, 2);
    numbers->addWidget(limitCell(th, LimitField::HumidityHigh, 0, true), 1, 3);
    numbers->addWidget(limitCell(th, LimitField::HumidityLow, 0, true), 1, 4);
    numbers->setColumnStretch(5, 1);
    // The numbers grid spans humRow and humRow + 1, from column 3 to column 9.
    g->addLayout(numbers, humRow, 3, 2, 7);
    // Column 10 is empty and stretches, which keeps the other columns packed to the left.
    g->setColumnStretch(10, 1);
    page->addWidget(th);

    // ---- Analog Channel Setup
    auto *an = new QGroupBox(QStringLiteral("Analog Channel Setup"), this);
    auto *ag = new QGridLayout(an);
    ag->setHorizontalSpacing(6);
    ag->setVerticalSpacing(3);
    const QStringList analogHeads = {QStringLiteral("Analog Channel"), QStringLiteral("Operation Mode"),
                                     QStringLiteral("Upper Limit"),    QStringLiteral("Lower Limit"),
                                     QStringLiteral("Start Zero"),     QStringLiteral("Alert High"),
                                     QStringLiteral("Alert Low")};
    for (int i = 0; i < analogHeads.size(); ++i)
        ag->addWidget(header(analogHeads[i], an), 0, i + 1);
    auto *setAnalog = new SetButtonWidget(QStringLiteral("Analog Channel"), an);
    setAnalog->setObjectName(QStringLiteral("setAnalog"));
    connect(setAnalog, &QPushButton::clicked, m, &AnalogChannelModel::setAnalog);
    ag->addWidget(setAnalog, 1, 0);
    m_channel = new QComboBox(an);
    m_channel->setObjectName(QStringLiteral("analogChannel"));
    m_channel->setAccessibleName(QStringLiteral("Analog Channel"));
    m_channel->setEditable(true);
    // The channel list is editable, but typed text is never added as an item; it reaches the model
    // through setChannelText.
    m_channel->setInsertPolicy(QComboBox::NoInsert);
    m_channel->setMinimumWidth(110);
    // activated fires only on the user's choice, so the index changes made in rebuildTable and
    // refresh do not reach chooseChannel.
    connect(m_channel, &QComboBox::activated, m, ui::afterReturn([m](int i) { m->chooseChannel(i); }));
    connect(m_channel->lineEdit(), &QLineEdit::textChanged, m,
            ui::afterReturn([m](const QString &t) { m->setChannelText(bytes(t)); }));
    ag->addWidget(m_channel, 1, 1);
    m_analogMode = modeList(an, QStringLiteral("Analog Channel Operation Mode"), [m](int i) { m->setAnalogMode(i); });
    ag->addWidget(m_analogMode, 1, 2);
    const LimitField analogFields[] = {LimitField::AnalogUpper, LimitField::AnalogLower, LimitField::AnalogZero,
                                       LimitField::AnalogHigh, LimitField::AnalogLow};
    for (int i = 0; i < 5; ++i)
        ag->addWidget(limitCell(an, analogFields[i], 0, true), 1, 3 + i, Qt::AlignHCenter);
    ag->setColumnStretch(8, 1);

    m_table = new QTableWidget(an);
    m_table->setObjectName(QStringLiteral("analogChannelTable"));
    m_table->setAccessibleName(QStringLiteral("Analog Channel Setup"));
    m_table->setColumnCount(7);
    m_table->setHorizontalHeaderLabels(analogHeads);
    for (int i = 0; i < 7; ++i)
        m_table->setColumnWidth(i, ColumnWidths[i]);
    m_table->setShowGrid(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_table->horizontalHeader()->setHighlightSections(false);
    // On a wide window the last column takes the room that is left.
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    // The minimum height is the header plus six rows plus 4 pixels of frame.
    m_table->setMinimumHeight(m_table->horizontalHeader()->sizeHint().height() + 6 * RowHeight + 4);
    // The table spans all nine columns of the row above it.
    ag->addWidget(m_table, 2, 0, 1, 9);
    // A stretch of 1 gives the analog group the page's spare height, and so to the table.
    page->addWidget(an, 1);
}

bool AnalogChannelPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // A message box taking the focus is not the user leaving the field.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Other reasons, such as Tab or a mouse click elsewhere, count as leaving the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            const ui::MessagesAfterReturn later;
            for (const LimitBinding &b : m_limits) {
                // A limit edit is matched first and returns at once; only an edit not in m_limits
                // is compared with the delay edits.
                if (b.edit == watched) {
                    m_model->leaveLimit(b.field, b.sensor);
                    // The event is passed on and not consumed, so the edit still handles losing
                    // focus.
                    return QWidget::eventFilter(watched, event);
                }
            }
            for (int n = 1; n <= AnalogChannelModel::SensorCount; ++n) {
                if (m_delays[size_t(n - 1)] == watched)
                    m_model->leaveDelay(n);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AnalogChannelPage::rebuildTable()
{
    const AnalogChannelModel &m = *m_model;
    {
        const QSignalBlocker block(m_channel);
        const QSignalBlocker blockEdit(m_channel->lineEdit());
        // The list is cleared and refilled with signals blocked on both the combo box and its
        // edit, so no choice or text reaches the model during a rebuild.
        m_channel->clear();
        for (const QByteArray &n : m.channelNames())
            m_channel->addItem(qs(n));
        // Nothing is chosen and the text is empty until refresh shows the model's channel.
        m_channel->setCurrentIndex(-1);
        m_channel->setEditText(QString());
    }
    // The table gets one row per model row. Each cell gets a new empty item, which setItem puts in
    // place of the old one, and refresh fills in the text.
    m_table->setRowCount(int(m.rows().size()));
    for (int row = 0; row < m.rows().size(); ++row) {
        for (int col = 0; col < 7; ++col) {
            auto *it = new QTableWidgetItem;
            // The items are selectable but not editable.
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            it->setBackground(rowBackground(row));
            m_table->setItem(row, col, it);
        }
    }
}

void AnalogChannelPage::refresh()
{
    const AnalogChannelModel &m = *m_model;
    for (const LimitBinding &b : m_limits) {
        // A binding's group is chosen by its field: temperature limits use their sensor, the
        // humidity fields use the humidity group, and all others use the analog group.
        const LimitGroup &g = b.field == LimitField::TemperatureHigh || b.field == LimitField::TemperatureLow
                                  ? m.sensor(b.sensor)
                              : b.field == LimitField::HumidityActual || b.field == LimitField::HumidityHigh
                                      || b.field == LimitField::HumidityLow
                                  ? m.humidity()
                                  : m.analog();
        // The namespace-level kaspen::limitEdit is meant here, not the member of the same name. It
        // picks the field's text and enabled state out of the group.
        showEdit(b.edit, kaspen::limitEdit(g, b.field));
    }
    for (int n = 1; n <= AnalogChannelModel::SensorCount; ++n) {
        showMode(m_sensorModes[size_t(n - 1)], m.sensorMode(n));
        showText(m_delays[size_t(n - 1)], m.delay(n));
        showText(m_serials[size_t(n - 1)], m.serialNumber(n));
    }
    showMode(m_humidityMode, m.humidityMode());
    showText(m_humidityUpper, m.humidity().upper.text);
    showText(m_humidityLower, m.humidity().lower.text);
    showText(m_humidityZero, m.humidity().zero.text);
    showMode(m_analogMode, m.analogMode());
    {
        const QSignalBlocker block(m_channel);
        // The index is set first, then the edit text if it still differs, both with signals
        // blocked.
        if (m_channel->currentIndex() != m.channelIndex())
            m_channel->setCurrentIndex(m.channelIndex());
        if (m_channel->currentText() != qs(m.channelText())) {
            const QSignalBlocker blockEdit(m_channel->lineEdit());
            m_channel->setEditText(qs(m.channelText()));
        }
    }
    // The loop is bounded by both counts, so a changed signal that arrives before rebuilt never
    // reaches past the table's rows.
    for (int row = 0; row < m.rows().size() && row < m_table->rowCount(); ++row) {
        const AnalogChannelModel::Row &r = m.rows()[row];
        const QByteArray cells[] = {r.name, r.mode, r.upper, r.lower, r.zero, r.high, r.low};
        for (int col = 0; col < 7; ++col) {
            QTableWidgetItem *it = m_table->item(row, col);
            // Only cells whose text differs are rewritten.
            if (it && it->text() != qs(cells[col]))
                it->setText(qs(cells[col]));
        }
    }
}

} // namespace kaspen
