/*
 * Builds the records page as a thin layer of widgets over DataRecordModel. Every change to a query
 * or download control is pushed into the model, and the model's signals drive the records table,
 * the chart tab, the source label and a modeless progress window. A download runs retrieve, then
 * prepareDownload, the save dialog and startDownload. After that the model opens, updates and
 * closes the progress window through signals, and when the download ends the saved file is opened
 * again so its records show. The file dialogs are held as replaceable function objects, and the
 * progress window is tracked only through m_window.
 */
#include "gui/pages/DataRecordPage.h"
#include "gui/common/FileFolders.h"
#include "gui/pages/DataRecordChart.h"
#include "gui/common/ConnectionList.h"
#include "gui/common/Preferences.h"
#include "gui/common/Accessibility.h"
#include "pages/datarecord/DataRecordModel.h"
#include "base/Clock.h"
#include "base/MessageSink.h"
#include "session/Session.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kaspen {

namespace {
// Makes a button whose accessible name is its text. Turning off autoDefault keeps the button from
// becoming a dialog's default when it takes focus, so Enter in a field never presses it.
QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setAutoDefault(false);
    return b;
}

// The buddy gets the label's text as its accessible name, so the buddy must not be null.
QLabel *label(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return l;
}

// Starts on today's date as reported by clock(), shown as year-month-day with a calendar popup.
QDateEdit *datePicker(QWidget *parent)
{
    auto *d = new QDateEdit(parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setDate(clock().now().date());
    return d;
}

// Fills entries from one number to another, both included. For example, 0 to 23 gives 24 entries,
// "0" to "23". With from at 0, an entry's index equals its number, which the hour and minute
// handlers rely on. No entry is selected at first.
QComboBox *numberList(int from, int to, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    for (int i = from; i <= to; ++i)
        c->addItem(QString::number(i));
    c->setCurrentIndex(-1);
    return c;
}
} // namespace

// ---- File Download Status --------------------------------------------------

DownloadStatusWindow::DownloadStatusWindow(QWidget *parent) : QDialog(parent)
{
    // Builds the bar, the count text, a hidden note and Cancel. The Continue button is created
    // hidden and gets no connection here.
    setWindowTitle(QStringLiteral("File Download Status"));
    setModal(false);
    // Closing only hides the dialog. closeWindow ends its life with deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    m_bar = new QProgressBar(this);
    // A range of 0 to 1 at value 0 shows an empty bar until a total arrives, rather than the busy
    // indicator a 0 to 0 range would give.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(QStringLiteral("Download progress"));
    m_bar->setMinimumWidth(320);
    // Named by what it counts; the count is its text, read out as it grows.
    m_text = new ui::StatusText(QStringLiteral("Records received"), this);
    // The count reads received, a backslash, then total, starting at zero of zero.
    m_text->showText(QStringLiteral("0\\0"));
    m_text->setAlignment(Qt::AlignCenter);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->hide();
    m_cancel = button(QStringLiteral("Cancel"), this);
    auto *cont = button(QStringLiteral("Continue"), this);
    cont->hide();
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cont);
    row->addWidget(m_cancel);
    row->addStretch();
    layout->addWidget(m_bar);
    layout->addWidget(m_text);
    layout->addWidget(m_note);
    layout->addLayout(row);
    // Cancel only emits cancelRequested. The window stays open until the model's
    // progressWindowClosed reaches the page's closeWindow.
    connect(m_cancel, &QPushButton::clicked, this, &DownloadStatusWindow::cancelRequested);
}

void DownloadStatusWindow::setProgress(int received, int total)
{
    // The upper bound is at least 1, so a total of 0 gives an empty bar rather than a busy one.
    // The value is capped at that bound: received 7 of total 5 puts the bar at 5 of 5, while the
    // text still reads 7\5.
    m_bar->setRange(0, std::max(total, 1));
    m_bar->setValue(std::min(received, std::max(total, 1)));
    m_text->showText(QStringLiteral("%1\\%2").arg(received).arg(total));
    // Each new count hides the unanswered-request note, so the note lasts only until the next
    // progress update.
    m_note->hide();
}

void DownloadStatusWindow::setNote(const QString &text)
{
    // An empty text hides the note.
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

void DownloadStatusWindow::closeEvent(QCloseEvent *event)
{
    // closing is emitted before the base handler, so the model hears of every close, whether from
    // the title bar, Escape or close().
    emit closing();
    QDialog::closeEvent(event);
}

// QDialog's own reject would only hide the dialog. Going through close() runs closeEvent, so
// closing is emitted here too.
void DownloadStatusWindow::reject()
{
    // Escape closes the window as its close button does.
    close();
}

// ---- the page ------------------------------------------------------------

DataRecordPage::DataRecordPage(DataRecordModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model)
{
    // The dialogs start in the folder used last, else the documents folder.
    auto inStart = [](const QString &name) { return QDir::isAbsolutePath(name) ? name : ui::folders::inStart(name); };
    // Save dialog for a download. The model's proposed name is placed in the start folder unless
    // it is absolute, and the chosen folder is remembered. An empty result means the user
    // cancelled.
    m_chooser = [this, inStart](const QString &proposed) {
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), inStart(proposed),
                                                            QStringLiteral("Text Files (*.txt);;All Files (*)"));
        ui::folders::remember(chosen);
        return chosen;
    };
    // Same as the download dialog, with records.csv proposed and a CSV filter.
    m_csvChooser = [this, inStart] {
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"),
                                                            inStart(QStringLiteral("records.csv")),
                                                            QStringLiteral("CSV Files (*.csv);;All Files (*)"));
        ui::folders::remember(chosen);
        return chosen;
    };
    // The open dialog starts at the File Path text, which is the last download's file. No folder
    // is remembered here.
    m_openChooser = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open Download File"), m_path->text(),
                                            QStringLiteral("Download Files (*.txt);;All Files (*)"));
    };
    // The selected filter decides the suffix only when the user typed none. For example, "records"
    // with the SVG filter becomes "records.svg". A name that already has any suffix is kept as
    // typed.
    m_chartChooser = [this] {
        QString filter;
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Chart"), QStringLiteral("records.png"),
                                                    QStringLiteral("PNG Image (*.png);;SVG Drawing (*.svg)"), &filter);
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += filter.startsWith(QLatin1String("SVG")) ? QStringLiteral(".svg") : QStringLiteral(".png");
        return path;
    };
    // build creates every widget the handlers below touch, so it must run first.
    build();

    // A reset and a change of columns both rebuild the whole table and the chart.
    connect(m_model, &DataRecordModel::listReset, this, &DataRecordPage::rebuildList);
    // Clear empties the query's choices too.
    connect(m_model, &DataRecordModel::cleared, this, [this] {
        // Setting index -1 emits signals. Hour and minute send setHour(-1) and setMinute(-1), and
        // the count's empty text fails toInt, so setCount(-1) follows.
        for (QComboBox *c : {m_hour, m_minute, m_count})
            c->setCurrentIndex(-1);
    });
    connect(m_model, &DataRecordModel::columnsChanged, this, &DataRecordPage::rebuildList);
    connect(m_model, &DataRecordModel::rowsAdded, this, &DataRecordPage::addRows);
    // progressOpened carries the total, which a fresh window shows as zero of that total.
    connect(m_model, &DataRecordModel::progressOpened, this, &DataRecordPage::openWindow);
    connect(m_model, &DataRecordModel::progressChanged, this, [this](int received, int total) {
        // Progress that arrives while no window is open is dropped.
        if (m_window)
            m_window->setProgress(received, total);
    });
    connect(m_model, &DataRecordModel::progressWindowClosed, this, &DataRecordPage::closeWindow);
    connect(m_model, &DataRecordModel::downloadEnded, this, &DataRecordPage::showFinishedDownload);
    // An empty text hides the source label.
    connect(m_model, &DataRecordModel::shownFileChanged, this, [this](const QString &text) {
        m_source->showText(text);
        m_source->setVisible(!text.isEmpty());
    });
    // The request's number is ignored, and the note appears only while a window is open.
    connect(m_model, &DataRecordModel::requestUnanswered, this, [this](int) {
        if (m_window)
            m_window->setNote(QStringLiteral("The logger did not answer the last request. Cancel keeps the records "
                                             "received so far."));
    });
}

DataRecordPage::~DataRecordPage()
{
    // The window's parent is the top-level window, not the page, so it must be detached and
    // deleted here or it outlives the page.
    closeWindow();
}

// The left column holds the query and download groups and the action buttons. The right column
// holds the source label above the List and Chart tabs. After the widgets come the choice lists,
// then the connections, then an explicit push of the starting dates.
void DataRecordPage::build()
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    outer->addLayout(left);

    auto *queryGroup = new QGroupBox(QStringLiteral("Query"), this);
    auto *qg = new QGridLayout(queryGroup);
    m_date = datePicker(queryGroup);
    // Hours 0 to 23 and minutes 0 to 59. Each index is the value itself.
    m_hour = numberList(0, 23, queryGroup);
    m_minute = numberList(0, 59, queryGroup);
    // Stays empty until refillCount fills it with the model's count choices.
    m_count = new QComboBox(queryGroup);
    m_query = button(QStringLiteral("Query"), queryGroup);
    qg->addWidget(label(QStringLiteral("Date:"), m_date, queryGroup), 0, 0);
    qg->addWidget(m_date, 0, 1);
    qg->addWidget(label(QStringLiteral("Hour:"), m_hour, queryGroup), 1, 0);
    qg->addWidget(m_hour, 1, 1);
    qg->addWidget(label(QStringLiteral("Minute:"), m_minute, queryGroup), 2, 0);
    qg->addWidget(m_minute, 2, 1);
    qg->addWidget(label(QStringLiteral("Number of Records:"), m_count, queryGroup), 3, 0);
    qg->addWidget(m_count, 3, 1);
    qg->addWidget(m_query, 4, 1);
    left->addWidget(queryGroup);

    auto *downloadGroup = new QGroupBox(QStringLiteral("Download"), this);
    auto *dg = new QGridLayout(downloadGroup);
    m_start = datePicker(downloadGroup);
    m_end = datePicker(downloadGroup);
    m_perRequest = new QComboBox(downloadGroup);
    m_retrieve = button(QStringLiteral("Retrieve"), downloadGroup);
    m_path = new QLineEdit(downloadGroup);
    // The path is set only by retrieve, after the save dialog.
    m_path->setReadOnly(true);
    dg->addWidget(label(QStringLiteral("Start Date:"), m_start, downloadGroup), 0, 0);
    dg->addWidget(m_start, 0, 1);
    dg->addWidget(label(QStringLiteral("End Date:"), m_end, downloadGroup), 1, 0);
    dg->addWidget(m_end, 1, 1);
    dg->addWidget(label(QStringLiteral("Records per request:"), m_perRequest, downloadGroup), 2, 0);
    dg->addWidget(m_perRequest, 2, 1);
    dg->addWidget(m_retrieve, 3, 1);
    dg->addWidget(label(QStringLiteral("File Path:"), m_path, downloadGroup), 4, 0);
    dg->addWidget(m_path, 4, 1);
    // What the range will take, before it starts.
    m_estimate = new QLabel(downloadGroup);
    m_estimate->setAccessibleName(QStringLiteral("Estimated time"));
    m_estimate->setWordWrap(true);
    // The estimate spans both grid columns.
    dg->addWidget(m_estimate, 5, 0, 1, 2);
    left->addWidget(downloadGroup);

    m_openFile = button(QStringLiteral("Open Download File..."), this);
    m_openFile->setToolTip(QStringLiteral("Shows every record of a download file in the list and the chart"));
    left->addWidget(m_openFile);
    m_export = button(QStringLiteral("Export CSV..."), this);
    m_export->setToolTip(QStringLiteral("Writes the list as a CSV file for a spreadsheet"));
    left->addWidget(m_export);
    m_exportChart = button(QStringLiteral("Export Chart..."), this);
    m_exportChart->setToolTip(QStringLiteral("Saves the chart as it is shown, as a PNG image or an SVG drawing"));
    left->addWidget(m_exportChart);
    left->addStretch();

    m_views = new QTabWidget(this);
    m_views->setAccessibleName(QStringLiteral("Query results"));
    m_list = new QTableWidget(m_views);
    m_list->setAccessibleName(QStringLiteral("Records"));
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->setVisible(false);
    m_list->verticalHeader()->setDefaultSectionSize(20);
    m_list->setWordWrap(false);
    // The chart reads the model itself, while the table is filled by this page.
    m_chart = new DataRecordChart(*m_model, m_views);
    m_views->addTab(m_list, QStringLiteral("List"));
    m_views->addTab(m_chart, QStringLiteral("Chart"));
    auto *right = new QVBoxLayout;
    // Hidden until the model reports a shown file.
    m_source = new ui::StatusText(QStringLiteral("Records shown"), this);
    m_source->hide();
    right->addWidget(m_source);
    right->addWidget(m_views, 1);
    outer->addLayout(right, 1);

    refillCount();
    // The remembered choice must be set before refillPerRequest, which selects it. A stored value
    // of 0 or less falls back to the model's default.
    m_chosenPerRequest = ui::prefs::perRequest() > 0 ? ui::prefs::perRequest() : DataRecordModel::DefaultPerRequest;
    refillPerRequest();

    // Drop lists and pickers act on their current value.
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate &d) { m_model->setQueryDate(d); });
    // The index goes to the model as the value, and -1 means no choice.
    connect(m_hour, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { m_model->setHour(i); });
    connect(m_minute, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { m_model->setMinute(i); });
    connect(m_count, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        bool ok = false;
        const int n = t.toInt(&ok);
        // An empty or non-numeric text becomes -1, meaning no count.
        m_model->setCount(ok ? n : -1);
    });
    connect(m_start, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        m_model->setStartDate(d);
        refreshEstimate();
    });
    connect(m_end, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        m_model->setEndDate(d);
        refreshEstimate();
    });
    connect(m_perRequest, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        // Empty or non-numeric text gives toInt 0, which is raised to 1.
        const int n = std::max(1, t.toInt());
        m_model->setPerRequest(n);
        // Remembered where the link lets it matter (not the GSM modem's 1).
        if (m_model->maxPerRequest() > 1) {
            // A link allowing only one record leaves the stored preference alone, so a wider link
            // later restores it.
            m_chosenPerRequest = n;
            ui::prefs::setPerRequest(n);
        }
        refreshEstimate();
    });
    // Query goes straight to the model, with no page step in between.
    connect(m_query, &QPushButton::clicked, m_model, &DataRecordModel::query);
    connect(m_retrieve, &QPushButton::clicked, this, &DataRecordPage::retrieve);
    connect(m_export, &QPushButton::clicked, this, &DataRecordPage::exportCsv);
    connect(m_openFile, &QPushButton::clicked, this, &DataRecordPage::openDownloadFile);
    connect(m_exportChart, &QPushButton::clicked, this, &DataRecordPage::exportChart);
    // The pickers got their dates before these connections existed, so the model is told here.
    m_model->setQueryDate(m_date->date());
    m_model->setStartDate(m_start->date());
    m_model->setEndDate(m_end->date());
    refreshEstimate();
    // Fills the table from whatever the model already holds.
    rebuildList();
}

void DataRecordPage::refillChoices()
{
    refillCount();
    refillPerRequest();
}

void DataRecordPage::refillCount()
{
    // The current text, for example "50", is kept and selected again if the new choices still
    // contain it, or else the list shows no choice. Signals are blocked during the refill so the
    // model is not told of the passing empty states. It is told once, at the end, with -1 when
    // nothing matched.
    const QString kept = m_count->currentText();
    QSignalBlocker block(m_count);
    m_count->clear();
    m_count->addItems(m_model->countChoices());
    m_count->setCurrentIndex(m_count->findText(kept));
    block.unblock();
    m_model->setCount(m_count->currentIndex() < 0 ? -1 : m_count->currentText().toInt());
}

void DataRecordPage::refillPerRequest()
{
    // Blocking keeps the change handler from storing a narrowed value as the preference. The
    // entries run from 1 to the model's maximum, so index equals value minus 1. For example, a
    // choice of 10 with a maximum of 20 selects index 9, "10", and with a maximum of 1 it is
    // clamped to "1".
    const QSignalBlocker block(m_perRequest);
    m_perRequest->clear();
    for (int i = 1; i <= m_model->maxPerRequest(); ++i)
        m_perRequest->addItem(QString::number(i));
    m_perRequest->setCurrentIndex(std::clamp(m_chosenPerRequest, 1, m_model->maxPerRequest()) - 1);
    m_model->setPerRequest(m_perRequest->currentText().toInt());
    refreshEstimate();
}

void DataRecordPage::refreshEstimate()
{
    m_estimate->setText(m_model->estimateText());
}

void DataRecordPage::showEvent(QShowEvent *event)
{
    // The link or the logger may have changed since: the choices and the
    // estimate follow.
    refillPerRequest();
    // Refilling on each show also refreshes the estimate, through refillPerRequest.
    QWidget::showEvent(event);
}

void DataRecordPage::rebuildList()
{
    const auto &columns = m_model->columns();
    // clear drops items and headers alike, and then titles and widths come fresh from the model's
    // columns.
    m_list->clear();
    m_list->setColumnCount(int(columns.size()));
    QStringList titles;
    for (const auto &c : columns)
        titles << c.title;
    m_list->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < columns.size(); ++c)
        m_list->setColumnWidth(c, columns.at(c).width);
    m_list->setRowCount(0);
    // Every held row is added again through addRows.
    addRows(0, int(m_model->rows().size()));
    m_chart->rebuild();
}

void DataRecordPage::addRows(int first, int count)
{
    const auto &columns = m_model->columns();
    // If the model's columns changed since the table was built, the whole table is rebuilt
    // instead, and that rebuild adds every row.
    if (m_list->columnCount() != columns.size()) {
        rebuildList();
        return;
    }
    // Rows are appended at the end. For example, first 100 and count 20 gives 120 rows, and rows
    // 100 to 119 are filled.
    m_list->setRowCount(first + count);
    for (int r = first; r < first + count; ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            auto *item = new QTableWidgetItem(m_model->cell(r, c));
            if (columns.at(c).centred)
                item->setTextAlignment(Qt::AlignCenter);
            m_list->setItem(r, c, item);
        }
    }
    // The chart gets the rows only when this call comes through a model signal. Otherwise the
    // chart is handled by rebuild.
    if (sender() == m_model)
        m_chart->addRows(first, count);
}

void DataRecordPage::retrieve()
{
    // An empty proposal means the model will not start a download, so no dialog opens.
    const QString proposed = m_model->prepareDownload();
    if (proposed.isEmpty())
        return;
    const QString path = m_chooser(proposed);
    if (path.isEmpty()) {
        // A cancelled dialog abandons what prepareDownload set up.
        m_model->abandonDownload();
        return;
    }
    // The path is shown before the download starts, and the open dialog later starts from it.
    m_path->setText(path);
    m_model->startDownload(path);
}

void DataRecordPage::exportCsv()
{
    exportWith(QStringLiteral("The list holds no records to export."), m_csvChooser,
               [this](const QString &path, QString *error) { return m_model->exportCsv(path, error); });
}

void DataRecordPage::exportChart()
{
    exportWith(QStringLiteral("The chart holds no records to export."), m_chartChooser,
               [this](const QString &path, QString *error) { return m_chart->exportImage(path, error); });
}

void DataRecordPage::exportWith(const QString &nothing, const std::function<QString()> &choose,
                                const std::function<bool(const QString &, QString *)> &write)
{
    // Both exports check the model's rows, so an empty model opens no dialog. A cancelled dialog
    // writes nothing. A failed write is reported as, for example, "Cannot write /x.csv: reason".
    if (m_model->rows().isEmpty()) {
        showMessage(nothing);
        return;
    }
    const QString path = choose();
    if (path.isEmpty())
        return;
    QString error;
    if (!write(path, &error))
        showError(QStringLiteral("Cannot write %1: %2").arg(path, error));
}

void DataRecordPage::openDownloadFile()
{
    const QString path = m_openChooser();
    if (!path.isEmpty())
        m_model->openDownloadFile(path);
}

void DataRecordPage::showFinishedDownload()
{
    // What a download saved is shown at once, in the list and the chart.
    const auto outcome = m_model->lastOutcome();
    // Both a completed and a cancelled download leave a file. It is opened only if records were
    // saved and the file exists, and other outcomes leave the list as it is.
    const bool saved = outcome == DataRecordModel::Outcome::Completed || outcome == DataRecordModel::Outcome::Cancelled;
    if (saved && m_model->recordsSaved() > 0 && QFileInfo::exists(m_model->filePath()))
        m_model->openDownloadFile(m_model->filePath());
}

void DataRecordPage::openWindow(int total)
{
    // At most one window exists, because a previous one is closed first.
    closeWindow(); // a previous one goes first
    // Parenting to the top-level window makes it float over the whole window.
    m_window = new DownloadStatusWindow(window());
    m_window->setProgress(0, total);
    connect(m_window, &DownloadStatusWindow::cancelRequested, m_model, &DataRecordModel::cancelDownload);
    connect(m_window, &DownloadStatusWindow::closing, m_model, &DataRecordModel::progressClosed);
    m_window->show();
    // Sizing happens after show, so rect() has its final size before centering.
    m_window->adjustSize();
    const QRect area = window()->isVisible() ? window()->frameGeometry()
                                             : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
    m_window->move(area.center() - m_window->rect().center());
}

void DataRecordPage::closeWindow()
{
    if (!m_window)
        return;
    DownloadStatusWindow *w = m_window;
    // m_window is cleared first, so updates during teardown see no window. The window is then
    // disconnected from the model, so its closing signal no longer reaches it. Deletion waits for
    // the event loop, so a call that reaches here from the window's own signal does not delete the
    // window under that call.
    m_window = nullptr;
    w->disconnect(m_model);
    w->hide();
    w->deleteLater();
}

} // namespace kaspen
