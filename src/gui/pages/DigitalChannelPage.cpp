/*
 * Builds the Digital/Pulse Channel page from two panes: an input channel table whose Operation
 * Mode cells are edited through a choice delegate, and a grid of pulse start fields, each with its
 * own Set button. The constructor builds the widgets first and then connects two model signals.
 * The model's rebuilt signal recreates the table items and its changed signal copies the texts
 * into them. Both handlers run once at the start, table first, because refresh reads items that
 * only rebuildTable creates. Typed text reaches the model through afterReturn wrappers. Focus
 * leaving a pulse field reaches leavePulseStart through the event filter.
 */
#include "gui/pages/DigitalChannelPage.h"
#include "gui/common/QueuedMessages.h"
#include "gui/common/ChoiceCellDelegate.h"
#include "gui/common/Pictures.h"

#include "gui/common/SetButtonWidget.h"
#include "gui/common/SettingWidgets.h"
#include "pages/channels/DigitalChannelModel.h"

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
#include <QVBoxLayout>

namespace kaspen {

namespace {

// Both helpers convert through the local 8-bit encoding, so the model's bytes and the widgets'
// text pass through the same code page in each direction.
QString qs(const QByteArray &b) { return QString::fromLocal8Bit(b); }
QByteArray bytes(const QString &s) { return s.toLocal8Bit(); }

constexpr int NameColumn = 1; // column 0 has width 0 and stays empty
constexpr int ModeColumn = 2;
// Pixel height of every table row, applied as the default size of the vertical header, which is
// set to Fixed so rows cannot be resized.
constexpr int RowHeight = 21;

} // namespace

// Static, so a row's shade can be had without a page; rebuildTable paints every cell of row r with
// rowShade(r).
QColor DigitalChannelPage::rowBackground(int row)
{
    return ui::rowShade(row);
}

DigitalChannelPage::DigitalChannelPage(DigitalChannelModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model)
{
    // build has to run before the connections and the first rebuildTable, because both use m_table
    // and m_pulses, which build creates.
    build();
    connect(m_model, &DigitalChannelModel::rebuilt, this, &DigitalChannelPage::rebuildTable);
    connect(m_model, &DigitalChannelModel::changed, this, &DigitalChannelPage::refresh);
    // The order matters: refresh calls item(row, col)->text() and would dereference null items if
    // the table had not been rebuilt first.
    rebuildTable();
    refresh();
}

DigitalChannelPage::~DigitalChannelPage() = default;

void DigitalChannelPage::build()
{
    // The lambdas below capture this model pointer by value and use it as the connection context,
    // so each connection is dropped if the model is destroyed.
    DigitalChannelModel *m = m_model;
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(6, 6, 6, 6);

    // ---- Input Channel Setup
    auto *inputs = new QGroupBox(QStringLiteral("Input Channel Setup"), this);
    auto *ig = new QVBoxLayout(inputs);
    auto *setRow = new QHBoxLayout;
    auto *set = new QPushButton(QStringLiteral("Set"), inputs);
    set->setObjectName(QStringLiteral("setInputChannels"));
    set->setAccessibleName(QStringLiteral("Set Input Channels"));
    set->setAutoDefault(false);
    // One Set button sends the modes of all rows together, and its tooltip is the help text of the
    // input mode settings entry.
    connect(set, &QPushButton::clicked, m, &DigitalChannelModel::setInputModes);
    set->setToolTip(settings::at(DigitalChannelModel::CodeInputModes).help);
    setRow->addStretch(1);
    setRow->addWidget(set);
    ig->addLayout(setRow);

    m_table = new QTableWidget(inputs);
    m_table->setObjectName(QStringLiteral("inputChannelTable"));
    m_table->setAccessibleName(QStringLiteral("Input Channel Setup"));
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels({QString(), QStringLiteral("Channel List"), QStringLiteral("Operation Mode")});
    m_table->setColumnWidth(0, 0);
    // Column 0 has zero width and is also hidden, so the table shows only the name and mode
    // columns.
    m_table->setColumnHidden(0, true);
    m_table->setColumnWidth(NameColumn, 165);
    m_table->setColumnWidth(ModeColumn, 220);
    m_table->setShowGrid(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the edit key opens an editor from the keyboard; mouse clicks go through the clicked
    // handler below, which opens one only in the mode column.
    m_table->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // The in-place list over an "Operation Mode" cell.
    m_table->setItemDelegate(new ui::ChoiceCellDelegate(
        {ModeColumn, QStringLiteral("Operation Mode"), &DigitalChannelModel::offers,
         [m](int row) { return m->mode(row); }, [m](int row, const QByteArray &choice) { m->setMode(row, choice); }},
        m_table));
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    // The two visible column widths (165 + 220) plus 24 pixels, giving 409 pixels as the narrowest
    // the table may become.
    m_table->setMinimumWidth(165 + 220 + 24);
    // A single click on a mode cell opens the choice list at once. Clicks in the name column only
    // select the row.
    connect(m_table, &QTableWidget::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == ModeColumn)
            editMode(index.row());
    });
    ig->addWidget(m_table, 1);
    columns->addWidget(inputs, 3);

    // ---- Pulse Start Zero: three of the six rows are shown
    auto *pulses = new QGroupBox(QStringLiteral("Pulse Start Zero"), this);
    auto *pg = new QGridLayout(pulses);
    // n is 1-based, matching pulseName, setPulseStart and pulseStart; the widget array is indexed
    // with n - 1. m_pulses holds six pointers, so PulseFields must not exceed six.
    for (int n = 1; n <= DigitalChannelModel::PulseFields; ++n) {
        const QString name = qs(DigitalChannelModel::pulseName(n));
        auto *setPulse = new SetButtonWidget(name, pulses);
        setPulse->setObjectName(QStringLiteral("setPulse%1").arg(n));
        // n is captured by value, so each button sets its own pulse input and not the last one
        // built.
        connect(setPulse, &QPushButton::clicked, m, [m, n] { m->setPulseStart(n); });
        auto *label = new QLabel(name, pulses);
        auto *edit = new QLineEdit(pulses);
        edit->setObjectName(QStringLiteral("pulse%1").arg(n));
        edit->setAccessibleName(name);
        edit->setFixedWidth(100);
        // Pulse inputs 4 to 6 are hidden and have no entry: input 3's limits.
        const settings::Entry &pulse = settings::at(DigitalChannelModel::CodePulseBase + std::min(n, 3));
        settingwidgets::limitTyping(edit, pulse.fields.front());
        settingwidgets::describe(edit, pulse.fields.front());
        // The page filters this edit's events so that losing focus can run the model's leave check
        // for this pulse.
        edit->installEventFilter(this);
        label->setBuddy(edit);
        // textChanged also fires on setText; refresh blocks the edit's signals while it writes, so
        // model values are not sent back as edits.
        connect(edit, &QLineEdit::textChanged, m, ui::afterReturn([m, n](const QString &t) { m->editPulseStart(n, bytes(t)); }));
        m_pulses[size_t(n - 1)] = edit;
        pg->addWidget(setPulse, n - 1, 0);
        pg->addWidget(label, n - 1, 1);
        QWidget *cell = settingwidgets::withUnit(edit, pulse.fields.front());
        pg->addWidget(cell, n - 1, 2);
        // Hidden rows keep their edits in m_pulses, so refresh still updates them and the event
        // filter still watches them.
        if (n > DigitalChannelModel::PulseShown) {
            setPulse->hide();
            label->hide();
            cell->hide();
        }
    }
    // The empty row after the last pulse row takes the spare height, which keeps the pulse rows
    // packed at the top.
    pg->setRowStretch(DigitalChannelModel::PulseFields, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(pulses);
    right->addStretch(1);
    // The table pane and pulse pane share the width 3 : 2, and a trailing stretch takes what is
    // left.
    columns->addLayout(right, 2);
    columns->addStretch(1);
}

void DigitalChannelPage::editMode(int row)
{
    // Rejects rows outside the table, such as -1 from an invalid index or a row number passed
    // after the table has shrunk.
    if (row < 0 || row >= m_table->rowCount())
        return;
    m_table->edit(m_table->model()->index(row, ModeColumn));
}

bool DigitalChannelPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only real focus loss counts: leaving the window or opening a popup keeps the field's value
    // unchecked until the user actually moves away.
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Held for the whole loop, so it covers every leavePulseStart call made here.
            const ui::MessagesAfterReturn later;
            // Compares the watched object with each pulse edit; any other watched object matches
            // none and triggers nothing.
            for (int n = 1; n <= DigitalChannelModel::PulseFields; ++n) {
                if (m_pulses[size_t(n - 1)] == watched)
                    m_model->leavePulseStart(n);
            }
        }
    }
    // The event is never consumed here; it always goes on to the base handler.
    return QWidget::eventFilter(watched, event);
}

void DigitalChannelPage::rebuildTable()
{
    const auto &rows = m_model->rows();
    // Every rebuild replaces all items with new, empty ones. Their texts stay blank until refresh
    // copies names and modes in.
    m_table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        for (int col = 0; col < 3; ++col) {
            auto *it = new QTableWidgetItem;
            // Every cell is enabled and selectable, but only the mode column also accepts editing,
            // which the delegate provides.
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (col == ModeColumn)
                flags |= Qt::ItemIsEditable;
            it->setFlags(flags);
            it->setBackground(rowBackground(row));
            // The row's field of the PA command (rows 11 to 16 carry none).
            const auto &pa = settings::at(DigitalChannelModel::CodeInputModes).fields;
            if (col == ModeColumn && row < int(pa.size()))
                it->setToolTip(settings::tooltip(pa[size_t(row)]));
            m_table->setItem(row, col, it);
        }
    }
}

void DigitalChannelPage::refresh()
{
    const auto &rows = m_model->rows();
    // Bounded by both the model's rows and the table's rows, so a change arriving before a rebuild
    // never reads a missing item.
    for (int row = 0; row < rows.size() && row < m_table->rowCount(); ++row) {
        const QString name = qs(rows[row].name);
        const QString mode = qs(rows[row].mode);
        // Writing only changed texts avoids needless item updates when most rows are unchanged.
        if (m_table->item(row, NameColumn)->text() != name)
            m_table->item(row, NameColumn)->setText(name);
        if (m_table->item(row, ModeColumn)->text() != mode)
            m_table->item(row, ModeColumn)->setText(mode);
    }
    // Copies every pulse start, including those of the hidden rows, from the model into its edit.
    for (int n = 1; n <= DigitalChannelModel::PulseFields; ++n) {
        QLineEdit *e = m_pulses[size_t(n - 1)];
        const QString t = qs(m_model->pulseStart(n));
        if (e->text() != t) {
            // Blocking the edit's signals keeps this write from reaching editPulseStart as if the
            // user had typed it.
            const QSignalBlocker block(e);
            e->setText(t);
        }
    }
}

} // namespace kaspen
