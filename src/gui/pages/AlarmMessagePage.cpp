/*
 * The grid of alarm message cells for one AlarmPage (AD or IN), kept in step with
 * AlarmMessageModel in both directions. Ticks and typed text go to the model through
 * ui::afterReturn. The model's cellChanged signal updates one cell, with that widget's signals
 * blocked so the write does not echo back. Cells are stored flat at row * Columns + column. The
 * slot accessors map a slot number through locate to that index and return null for slots of the
 * other page.
 */
#include "gui/pages/AlarmMessagePage.h"
#include "gui/common/QueuedMessages.h"
#include "protocol/SettingCatalogue.h"

#include "gui/common/ReadButtonWidget.h"
#include "gui/common/SetButtonWidget.h"
#include "pages/alarms/AlarmMessageModel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kaspen {

using namespace alarmslots;

namespace {

QString qs(const QByteArray &b) { return QString::fromLocal8Bit(b); }
QByteArray bytes(const QString &s) { return s.toLocal8Bit(); }

// Grid columns: the row label, then per column group Set, Text, Message
// Content and Read, with a gap between the groups.
constexpr int LabelColumn = 0;
constexpr int CellsPerGroup = 4;
constexpr int GapColumns = 1;
// Each group takes its four cells plus one gap column. Group 0 starts at column 1, group 1 at 1 +
// 1 * (4 + 1) = 6.
int firstColumnOf(int group) { return 1 + group * (CellsPerGroup + GapColumns); }
constexpr int TitleRow = 0;
constexpr int HeadingRow = 1;
constexpr int FirstCellRow = 2;

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

AlarmMessagePage::AlarmMessagePage(AlarmMessageModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model), m_page(model.page())
{
    // Each page gets its own object name, so both pages can be found even when they exist
    // together.
    setObjectName(m_page == AlarmPage::Ad ? QStringLiteral("adAlarmMessagePage") : QStringLiteral("inAlarmMessagePage"));
    build();
    // The connection is made before the first fill, and the loop then copies every cell's current
    // value from the model.
    connect(m_model, &AlarmMessageModel::cellChanged, this, &AlarmMessagePage::refreshCell);
    for (int row = 0; row < m_model->rowCount(); ++row)
        for (int column = 0; column < Columns; ++column)
            refreshCell(row, column);
}

AlarmMessagePage::~AlarmMessagePage() = default;

void AlarmMessagePage::build()
{
    auto *outer = new QVBoxLayout(this);
    QWidget *area = this;
    QVBoxLayout *inner = outer;
    // A group box appears only when groupTitle is non-empty. area and inner then point into it, so
    // every widget below is parented to the group.
    if (!groupTitle(m_page).isEmpty()) {
        // The IN page holds its rows in the group "Alarm Message Setup".
        auto *group = new QGroupBox(qs(groupTitle(m_page)), this);
        outer->addWidget(group);
        inner = new QVBoxLayout(group);
        area = group;
    }

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    inner->addLayout(grid);

    const int rows = m_model->rowCount();
    const int lastRow = FirstCellRow + rows - 1;
    // The column groups' frames lie under their cells; their titles take
    // the first grid row.
    for (int group = 0; group < Columns; ++group) {
        auto *frame = new QGroupBox(qs(columnTitle(m_page, group)), area);
        frame->setObjectName(QStringLiteral("columnGroup%1").arg(group));
        // Each frame spans from the title row to the last cell row, across its group's four
        // columns. With 6 rows, lastRow is 7 and the frame spans 8 grid rows.
        grid->addWidget(frame, TitleRow, firstColumnOf(group), lastRow - TitleRow + 1,
                        CellsPerGroup);
        // The frame shares grid cells with the headings and controls, and lower() keeps it behind
        // them so it does not cover them.
        frame->lower();
        // The third column of each group, Message Content, takes the spare width.
        grid->setColumnStretch(firstColumnOf(group) + 2, 1);
    }
    // The title row needs room for the frame titles, which sit above the headings.
    grid->setRowMinimumHeight(TitleRow, fontMetrics().height() + 2);
    if (GapColumns)
        grid->setColumnMinimumWidth(firstColumnOf(0) + CellsPerGroup, 8);

    for (int group = 0; group < Columns; ++group) {
        const int c0 = firstColumnOf(group);
        grid->addWidget(heading(QStringLiteral("Set"), area), HeadingRow, c0);
        grid->addWidget(heading(QStringLiteral("Text"), area), HeadingRow, c0 + 1);
        grid->addWidget(heading(QStringLiteral("Message Content"), area), HeadingRow, c0 + 2);
        grid->addWidget(heading(QStringLiteral("Read"), area), HeadingRow, c0 + 3);
    }

    // Both vectors are sized before the loop, so the index row * Columns + column is valid while
    // filling.
    m_cells.resize(rows * Columns);
    m_rowLabels.resize(rows);
    for (int row = 0; row < rows; ++row) {
        const int gridRow = FirstCellRow + row;
        auto *label = new QLabel(qs(alarmslots::rowLabel(m_page, row)), area);
        m_rowLabels[row] = label;
        grid->addWidget(label, gridRow, LabelColumn);
        for (int column = 0; column < Columns; ++column) {
            // The slot number names the widgets, such as "set" plus slotText(s). Tests and the
            // slot accessors find the controls by these names.
            const int s = slot(m_page, row, column);
            const QString name = qs(cellName(m_page, row, column));
            CellWidgets &w = m_cells[row * Columns + column];
            w.set = new SetButtonWidget(name + QStringLiteral(" Message"), area);
            w.set->setObjectName(QStringLiteral("set%1").arg(qs(slotText(s))));
            w.set->setAutoDefault(false);
            w.box = new QCheckBox(area);
            w.box->setObjectName(QStringLiteral("text%1").arg(qs(slotText(s))));
            w.box->setAccessibleName(name + QStringLiteral(" Text"));
            // The slot's catalogue entry is used for both tooltips: field 0 describes the Text
            // tick, field 1 the message.
            const settings::Entry &slotEntry = settings::at(alarmslots::setCode(s));
            w.box->setToolTip(QStringLiteral("Text Message: ") + slotEntry.fields[0].help);
            w.edit = new QLineEdit(area);
            w.edit->setObjectName(QStringLiteral("message%1").arg(qs(slotText(s))));
            w.edit->setAccessibleName(name + QStringLiteral(" Message"));
            w.edit->setMinimumWidth(120);
            w.edit->setToolTip(settings::tooltip(slotEntry.fields[1]));
            w.read = new ReadButtonWidget(name + QStringLiteral(" Message"), area);
            w.read->setObjectName(QStringLiteral("read%1").arg(qs(slotText(s))));
            w.read->setAutoDefault(false);
            // The row label's buddy is the first group's message edit, so the label's mnemonic
            // moves focus there.
            if (column == 0)
                label->setBuddy(w.edit);

            const int c0 = firstColumnOf(column);
            grid->addWidget(w.set, gridRow, c0);
            grid->addWidget(w.box, gridRow, c0 + 1, Qt::AlignCenter);
            grid->addWidget(w.edit, gridRow, c0 + 2);
            grid->addWidget(w.read, gridRow, c0 + 3);

            connect(w.set, &QPushButton::clicked, this, [this, row, column] { m_model->sendSet(row, column); });
            connect(w.read, &QPushButton::clicked, this, [this, row, column] { m_model->sendRead(row, column); });
            connect(w.box, &QCheckBox::toggled, this,
                    ui::afterReturn([this, row, column](bool on) { m_model->setTicked(row, column, on); }));
            connect(w.edit, &QLineEdit::textChanged, this,
                    ui::afterReturn([this, row, column](const QString &t) { m_model->setText(row, column, bytes(t)); }));

            // Hidden rows still get all their widgets and connections, so the flat index and the
            // slot lookups stay complete.
            if (!rowShown(m_page, row)) {
                // "IN05" ... "IN10" are there, but hidden.
                for (QWidget *x : {static_cast<QWidget *>(w.set), static_cast<QWidget *>(w.box),
                                   static_cast<QWidget *>(w.edit), static_cast<QWidget *>(w.read)})
                    x->hide();
            }
        }
        if (!rowShown(m_page, row))
            label->hide();
    }
    // Frame margins: a little room inside the column groups.
    grid->setRowMinimumHeight(lastRow + 1, 6);

    auto *notes = new QVBoxLayout;
    notes->setSpacing(2);
    notes->addWidget(new QLabel(qs(noteEnabled()), area));
    notes->addWidget(new QLabel(qs(noteDisabled()), area));
    inner->addSpacing(6);
    inner->addLayout(notes);
    inner->addStretch(1);
    // On the IN page the group box gets a stretch below it as well, which keeps it at the top of
    // the page.
    if (area != this)
        outer->addStretch(1);
}

void AlarmMessagePage::refreshCell(int row, int column)
{
    // A row or column out of range is ignored.
    if (row < 0 || row >= m_model->rowCount() || column < 0 || column >= Columns)
        return;
    const CellWidgets &w = m_cells[row * Columns + column];
    // Only values that differ are written. QSignalBlocker keeps toggled and textChanged from
    // sending the model's own value back to it, and skipping equal text keeps the cursor where the
    // user left it.
    if (w.box->isChecked() != m_model->ticked(row, column)) {
        const QSignalBlocker block(w.box);
        w.box->setChecked(m_model->ticked(row, column));
    }
    const QString t = qs(m_model->text(row, column));
    if (w.edit->text() != t) {
        const QSignalBlocker block(w.edit);
        w.edit->setText(t);
    }
}

const AlarmMessagePage::CellWidgets *AlarmMessagePage::widgetsOf(int s) const
{
    AlarmPage page;
    int row = 0, column = 0;
    // A slot that locate does not know, or one on the other page, gives null.
    if (!locate(s, &page, &row, &column) || page != m_page)
        return nullptr;
    return &m_cells[row * Columns + column];
}

QLineEdit *AlarmMessagePage::messageEdit(int s) const
{
    const CellWidgets *w = widgetsOf(s);
    return w ? w->edit : nullptr;
}

QCheckBox *AlarmMessagePage::textBox(int s) const
{
    const CellWidgets *w = widgetsOf(s);
    return w ? w->box : nullptr;
}

QPushButton *AlarmMessagePage::setButton(int s) const
{
    const CellWidgets *w = widgetsOf(s);
    return w ? w->set : nullptr;
}

QPushButton *AlarmMessagePage::readButton(int s) const
{
    const CellWidgets *w = widgetsOf(s);
    return w ? w->read : nullptr;
}

} // namespace kaspen
