/*
 * Shows the relay output settings as a status matrix on the left and a details panel on the right,
 * kept in step with RelayOutputModel. The constructor builds the widgets once. rebuildTables()
 * lays out rows and columns whenever the model emits rebuilt, and refresh() rewrites texts,
 * colours, combo entries and enabled states whenever it emits changed. User input flows the other
 * way: combo, line edit and table signals call model setters, and the three Set buttons call the
 * model's send methods. refresh() blocks signals while writing into fields, so its own writes
 * never loop back into the model.
 */
#include "gui/pages/RelayOutputPage.h"
#include "gui/common/QueuedMessages.h"
#include "gui/common/ChoiceCellDelegate.h"
#include "gui/common/Pictures.h"

#include "pages/device/RelayOutputModel.h"
#include "gui/common/SetButtonWidget.h"
#include "gui/common/SettingWidgets.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kaspen {

namespace {

// The model keeps texts as QByteArray, so every value crossing to or from a widget passes through
// these two local 8-bit conversions.
QString qs(const QByteArray &b) { return QString::fromLocal8Bit(b); }
QByteArray bytes(const QString &s) { return s.toLocal8Bit(); }

// Both tables hide column 0 and put channel labels in column 1. Column 2 is the first relay column
// of the status matrix but the "Relay Control" column of the alarms table; the two constants share
// a value yet name different tables.
constexpr int ChannelColumn = 1;  // column 0 is the empty zero-width one
constexpr int FirstRelayColumn = 2;
constexpr int RelayControlColumn = 2;
constexpr int StatusChannelWidth = 130;
constexpr int AlarmChannelWidth = 135;
constexpr int RelayControlWidth = 125;
constexpr int RelayColumnWidth = 80;
constexpr int MinRelayColumnWidth = 50;

const QColor Grey(128, 128, 128);
const QColor Red(220, 0, 0);

// Builds a read-only, single-row-selecting table with 20 px rows, no row header and movable column
// sections; callers loosen the edit triggers where a cell must be editable.
QTableWidget *reportList(QWidget *parent)
{
    auto *t = new QTableWidget(parent);
    t->setShowGrid(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setIconSize(QSize(18, 18));
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(20);
    t->horizontalHeader()->setSectionsMovable(true);
    t->horizontalHeader()->setHighlightSections(false);
    t->setWordWrap(false);
    return t;
}

// Creates a missing item on first use, enabled and selectable but not editable, and returns the
// same item afterwards, so repeated refreshes update cells in place.
QTableWidgetItem *itemAt(QTableWidget *t, int row, int col)
{
    QTableWidgetItem *it = t->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        t->setItem(row, col, it);
    }
    return it;
}

// The text is written only when it differs, while the icon, colour and shared row shading are
// reapplied on every call.
void setCell(QTableWidget *t, int row, int col, const QString &text, bool active, const QColor &colour)
{
    QTableWidgetItem *it = itemAt(t, row, col);
    if (it->text() != text)
        it->setText(text);
    it->setIcon(active ? activeCellIcon() : QIcon());
    it->setForeground(colour);
    it->setBackground(RelayOutputPage::rowBackground(row));
}

// Both the combo and its line edit are blocked, so neither activated nor textChanged reaches the
// model. The index is set before the text because choosing an index replaces the edit text with
// that item's text; setEditText then restores the model's typed text over it. Both combos this is
// used on are editable, so lineEdit() exists.
void setIndexAndText(QComboBox *c, int index, const QByteArray &text)
{
    const QSignalBlocker block(c);
    const QSignalBlocker blockEdit(c->lineEdit());
    if (c->currentIndex() != index)
        c->setCurrentIndex(index);
    const QString t = qs(text);
    if (c->currentText() != t)
        c->setEditText(t);
}

} // namespace

QColor RelayOutputPage::rowBackground(int row)
{
    return ui::rowShade(row);
}

// rebuildTables() runs before refresh() because refresh() only writes rows that already exist in
// the tables.
RelayOutputPage::RelayOutputPage(RelayOutputModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model)
{
    build();
    connect(m_model, &RelayOutputModel::rebuilt, this, &RelayOutputPage::rebuildTables);
    connect(m_model, &RelayOutputModel::changed, this, &RelayOutputPage::refresh);
    rebuildTables();
    refresh();
}

RelayOutputPage::~RelayOutputPage() = default;

void RelayOutputPage::build()
{
    RelayOutputModel *m = m_model;
    auto *columns = new QHBoxLayout(this);

    // ---- left: status matrix
    auto *left = new QVBoxLayout;
    m_status = reportList(this);
    m_status->setObjectName(QStringLiteral("currentStatus"));
    m_status->setAccessibleName(QStringLiteral("Current status:"));
    // Watching the viewport rather than the table makes resizes call fitRelayColumns() with the
    // width that is actually visible.
    m_status->viewport()->installEventFilter(this);
    auto *statusLabel = new QLabel(QStringLiteral("Current status:"), this);
    statusLabel->setBuddy(m_status);
    left->addWidget(statusLabel);
    left->addWidget(m_status, 1);
    columns->addLayout(left, 3);

    // ---- right: Details Setup
    auto *details = new QGroupBox(QStringLiteral("Details Setup"), this);
    auto *dg = new QGridLayout(details);
    dg->setColumnStretch(1, 1);

    m_relay = new QComboBox(details);
    m_relay->setObjectName(QStringLiteral("relayChannel"));
    m_relay->setAccessibleName(QStringLiteral("Relay Channel No."));
    m_relay->setEditable(true);
    m_relay->setInsertPolicy(QComboBox::NoInsert);
    auto *relayLabel = new QLabel(QStringLiteral("Relay Channel No."), details);
    relayLabel->setBuddy(m_relay);
    dg->addWidget(relayLabel, 0, 0, 1, 2);
    dg->addWidget(m_relay, 0, 2);

    m_alarms = reportList(details);
    m_alarms->setObjectName(QStringLiteral("associatedAlarms"));
    m_alarms->setAccessibleName(QStringLiteral("Associated Alarms"));
    m_alarms->setColumnCount(3);
    m_alarms->setHorizontalHeaderLabels({QString(), QStringLiteral("Channel List"), QStringLiteral("Relay Control")});
    m_alarms->setColumnHidden(0, true);
    m_alarms->setColumnWidth(ChannelColumn, AlarmChannelWidth);
    m_alarms->setColumnWidth(RelayControlColumn, RelayControlWidth);
    m_alarms->horizontalHeader()->setStretchLastSection(true);
    // Only an edit key opens an editor here; a mouse click opens one through the clicked handler
    // below. Only the "Relay Control" items get the editable flag.
    m_alarms->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // The drop-down that opens in a "Relay Control" cell; the cell's short
    // forms select their list entries.
    m_alarms->setItemDelegate(new ui::ChoiceCellDelegate(
        {RelayControlColumn, QStringLiteral("Relay Control"), &RelayOutputModel::relayControlChoices,
         [m](int row) {
             // A stored "High" becomes "H - High Alert" and "Low" becomes "L - Low Alert"; any
             // other value is passed to the delegate unchanged.
             const QByteArray current = m->relayControl(row);
             if (current == "High")
                 return QByteArray("H - High Alert");
             if (current == "Low")
                 return QByteArray("L - Low Alert");
             return current;
         },
         [m](int row, const QByteArray &choice) { m->setRelayControl(row, choice); }},
        m_alarms));
    // Focus entering the table makes the model normalise its relay controls; see eventFilter().
    m_alarms->installEventFilter(this);
    auto *alarmsLabel = new QLabel(QStringLiteral("Associated Alarms"), details);
    alarmsLabel->setBuddy(m_alarms);
    m_setAlarms = new QPushButton(QStringLiteral("Set"), details);
    m_setAlarms->setObjectName(QStringLiteral("setAssociatedAlarms"));
    m_setAlarms->setAccessibleName(QStringLiteral("Set"));
    m_setAlarms->setAccessibleDescription(QStringLiteral("Set the associated alarms of the chosen relay"));
    // The tooltip is the help text of relay 1's association setting.
    m_setAlarms->setToolTip(settings::at(RelayOutputModel::batchKey(RelayOutputModel::CodeAssociation, 1)).help);
    dg->addWidget(alarmsLabel, 1, 0, 1, 2);
    dg->addWidget(m_setAlarms, 1, 2, Qt::AlignRight);
    dg->addWidget(m_alarms, 2, 0, 1, 3);
    dg->setRowStretch(2, 1);

    auto *setTimeLapse = new SetButtonWidget(QStringLiteral("Time Lapse(Seconds)"), details);
    setTimeLapse->setObjectName(QStringLiteral("setTimeLapse"));
    m_timeLapse = new QLineEdit(details);
    m_timeLapse->setObjectName(QStringLiteral("timeLapse"));
    m_timeLapse->setAccessibleName(QStringLiteral("Time Lapse(Seconds)"));
    // Every relay's time lapse takes the same: relay 1's field describes it.
    const settings::Entry &lapse = settings::at(RelayOutputModel::batchKey(RelayOutputModel::CodeTimeLapse, 1));
    settingwidgets::limitTyping(m_timeLapse, lapse.fields.front());
    settingwidgets::describe(m_timeLapse, lapse.fields.front());
    auto *timeLabel = new QLabel(QStringLiteral("Time Lapse(Seconds)"), details);
    timeLabel->setBuddy(m_timeLapse);
    dg->addWidget(setTimeLapse, 3, 0);
    dg->addWidget(timeLabel, 3, 1);
    dg->addWidget(m_timeLapse, 3, 2);

    auto *setOnOff = new SetButtonWidget(QStringLiteral("Turn On/Off"), details);
    setOnOff->setObjectName(QStringLiteral("setOnOff"));
    const settings::Entry &onOff = settings::at(RelayOutputModel::batchKey(RelayOutputModel::CodeSwitch, 1));
    m_onOff = new QComboBox(details);
    m_onOff->setObjectName(QStringLiteral("turnOnOff"));
    m_onOff->setAccessibleName(QStringLiteral("Turn On/Off"));
    settingwidgets::describe(m_onOff, onOff.fields.front());
    m_onOff->setEditable(true);
    m_onOff->setInsertPolicy(QComboBox::NoInsert);
    for (const auto &e : RelayOutputModel::onOffEntries())
        m_onOff->addItem(qs(e));
    // No entry is chosen until refresh() applies the model's index.
    m_onOff->setCurrentIndex(-1);
    auto *onOffLabel = new QLabel(QStringLiteral("Turn On/Off"), details);
    onOffLabel->setBuddy(m_onOff);
    dg->addWidget(setOnOff, 4, 0);
    dg->addWidget(onOffLabel, 4, 1);
    dg->addWidget(m_onOff, 4, 2);

    columns->addWidget(details, 2);

    // ---- wiring
    using ui::afterReturn; // a rule's message comes after the change has returned
    // activated is emitted only when the user chooses an entry, so refresh()'s own index changes
    // do not reach the model through this connection.
    connect(m_relay, &QComboBox::activated, m, afterReturn([m](int i) { m->chooseRelay(i); }));
    // Fields act on every change of their text; refresh() blocks the signals
    // of what it sets. A text that comes from choosing an entry is the
    // choice's, which activated() handles.
    connect(m_relay->lineEdit(), &QLineEdit::textChanged, m, afterReturn([this, m](const QString &t) {
        // If item 1 is selected and the edit shows exactly item 1's text, that text came from the
        // choice and is ignored here; any other text, including a partly typed one, goes to the
        // model as it stands.
        const int i = m_relay->currentIndex();
        if (i >= 0 && m_relay->itemText(i) == t)
            return;
        m->setRelayChannelText(bytes(t));
    }));
    connect(m_onOff, &QComboBox::activated, m, afterReturn([m](int i) { m->setOnOffIndex(i); }));
    connect(m_onOff->lineEdit(), &QLineEdit::textChanged, m,
            afterReturn([m](const QString &t) { m->setOnOffText(bytes(t)); }));
    connect(m_timeLapse, &QLineEdit::textChanged, m, afterReturn([m](const QString &t) { m->setTimeLapse(bytes(t)); }));
    // editingFinished fires on Return or when focus leaves the field, which is when the model is
    // told the field was left.
    connect(m_timeLapse, &QLineEdit::editingFinished, m, afterReturn([m] { m->leaveTimeLapse(); }));
    // A single click on a "Relay Control" cell opens the delegate's drop-down; clicks on other
    // columns only select the row.
    connect(m_alarms, &QTableWidget::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == RelayControlColumn)
            m_alarms->edit(index);
    });
    connect(m_setAlarms, &QPushButton::clicked, m, &RelayOutputModel::sendAssociation);
    connect(setTimeLapse, &QPushButton::clicked, m, &RelayOutputModel::sendTimeLapse);
    connect(setOnOff, &QPushButton::clicked, m, &RelayOutputModel::sendOnOff);
}

bool RelayOutputPage::eventFilter(QObject *watched, QEvent *event)
{
    // The event is never consumed: after the model is called, the base filter decides, so the
    // table still gets its focus.
    if (watched == m_alarms && event->type() == QEvent::FocusIn)
        m_model->normaliseRelayControls();
    if (watched == m_status->viewport() && event->type() == QEvent::Resize)
        fitRelayColumns();
    return QWidget::eventFilter(watched, event);
}

// Each relay column gets an equal share of the viewport width less 135 px, but never less than 50
// px. A 535 px viewport with 4 relays gives (535-135)/4 = 100 px each; at 300 px, 165/4 = 41 rises
// to 50. The early return for zero relays keeps the division safe.
void RelayOutputPage::fitRelayColumns()
{
    // The relay columns share the width beside "Channel List".
    const int relays = m_model->relayColumnCount();
    if (m_model->relayCount() <= 0 || relays <= 0)
        return;
    const int width = std::max(MinRelayColumnWidth, (m_status->viewport()->width() - 135) / relays);
    for (int n = 1; n <= relays; ++n)
        m_status->setColumnWidth(FirstRelayColumn + n - 1, width);
}

// clear() drops every item and header of the status matrix before its columns are resized. The
// fixed widths set here are replaced by fitRelayColumns() at the end. The alarms table is not
// cleared: its rows are resized and its labels rewritten, and its Relay Control items keep their
// existing text.
void RelayOutputPage::rebuildTables()
{
    const RelayOutputModel &m = *m_model;
    m_status->clear();
    m_status->setColumnCount(FirstRelayColumn + m.relayColumnCount());
    QStringList headers = {QString(), QStringLiteral("Channel List")};
    for (int n = 1; n <= m.relayColumnCount(); ++n)
        headers << qs(RelayOutputModel::relayName(n));
    m_status->setHorizontalHeaderLabels(headers);
    m_status->setColumnHidden(0, true);
    m_status->setColumnWidth(ChannelColumn, StatusChannelWidth);
    for (int n = 1; n <= m.relayColumnCount(); ++n)
        m_status->setColumnWidth(FirstRelayColumn + n - 1, RelayColumnWidth);
    m_status->setRowCount(m.statusRowCount());
    for (int row = 0; row < m.statusRowCount(); ++row)
        setCell(m_status, row, ChannelColumn, qs(RelayOutputModel::statusRowLabel(row)), false, Qt::black);
    fitRelayColumns();

    m_alarms->setRowCount(m.alarmRowCount());
    for (int row = 0; row < m.alarmRowCount(); ++row) {
        setCell(m_alarms, row, ChannelColumn, qs(RelayOutputModel::channelLabel(row)), false, Qt::black);
        QTableWidgetItem *it = itemAt(m_alarms, row, RelayControlColumn);
        it->setFlags(it->flags() | Qt::ItemIsEditable);
    }
}

// Both loops stop at the smaller of the model's and the table's row count, so a changed signal
// arriving before rebuilt never writes past the laid-out rows.
void RelayOutputPage::refresh()
{
    const RelayOutputModel &m = *m_model;
    for (int row = 0; row < m.statusRowCount() && row < m_status->rowCount(); ++row) {
        setCell(m_status, row, 0, QString(), false, Qt::black);
        for (int n = 1; n <= m.relayColumnCount(); ++n) {
            const RelayOutputModel::Cell c = m.statusCell(row, n);
            // A "0" cell is drawn grey and every other value black; the model decides which cells
            // get the active icon.
            setCell(m_status, row, FirstRelayColumn + n - 1, qs(c.text), c.active, c.text == "0" ? Grey : QColor(Qt::black));
        }
    }
    for (int row = 0; row < m.alarmRowCount() && row < m_alarms->rowCount(); ++row) {
        const QByteArray t = m.relayControl(row);
        // "High", "Low" and "On" are shown red and every other value grey.
        const bool active = t == "High" || t == "Low" || t == "On";
        setCell(m_alarms, row, RelayControlColumn, qs(t), false, active ? Red : Grey);
    }

    // "Relay Channel No." entries, selection and typed text
    QStringList names;
    for (const auto &n : m.relayNames())
        names << qs(n);
    QStringList shown;
    for (int i = 0; i < m_relay->count(); ++i)
        shown << m_relay->itemText(i);
    // The entry list is replaced only when its texts differ, with signals blocked, so an unchanged
    // list keeps the current selection and typed text.
    if (shown != names) {
        const QSignalBlocker block(m_relay);
        m_relay->clear();
        m_relay->addItems(names);
    }
    setIndexAndText(m_relay, m.chosenRelayIndex(), m.relayChannelText());
    setIndexAndText(m_onOff, m.onOffIndex(), m.onOffText());
    // Unchanged text is not rewritten, since setText moves the cursor to the end while the user
    // may still be typing.
    if (m_timeLapse->text() != qs(m.timeLapse())) {
        const QSignalBlocker block(m_timeLapse);
        m_timeLapse->setText(qs(m.timeLapse()));
    }
    // Only the alarms table, time lapse and on/off fields follow detailsEnabled(); the relay combo
    // and the Set buttons stay enabled.
    m_alarms->setEnabled(m.detailsEnabled());
    m_timeLapse->setEnabled(m.detailsEnabled());
    m_onOff->setEnabled(m.detailsEnabled());
}

} // namespace kaspen
