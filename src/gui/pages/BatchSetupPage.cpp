/*
 * Builds the Batch Setup page: a table view of the BatchSetupModel list, seen through a proxy that
 * adapts colours to the palette and masks passwords, plus buttons for files, selection, runs,
 * compare, backup and restore. User actions go to the model or to the optional CompareRun and
 * BackupRun objects. Their signals come back to refreshControls, showRunProgress, showComparison
 * and backupFinished, which set what is enabled and report outcomes. Restore is a chain: open a
 * file, compare it with the logger while m_restoring is set, then, when the compare finishes,
 * start a batch run of the rows that differ. The m_chooser and m_askBackup hooks, when set,
 * replace the file and question dialogs.
 */
#include "gui/pages/BatchSetupPage.h"

#include "session/MainModel.h"
#include "session/Session.h"
#include "session/CommandExchange.h"

#include <QDir>
#include "pages/batch/BackupRun.h"
#include "pages/batch/CompareRun.h"
#include "base/MessageSink.h"
#include "gui/common/FileFolders.h"
#include "gui/common/ReadQuestion.h"
#include "gui/common/PasswordMasking.h"
#include "protocol/CommandCodes.h"
#include "protocol/PasswordMask.h"

#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QProgressBar>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kaspen {

namespace {

// The list's colours, from the model's 0xRRGGBB values. On a dark palette
// the rows take the palette's own grounds and text, and the result colours
// are lightened so that they stay legible.
class ColourProxy : public QIdentityProxyModel {
public:
    // The view is both the Qt parent, so the proxy is deleted with it, and the widget whose
    // palette decides the colours.
    explicit ColourProxy(QWidget *view) : QIdentityProxyModel(view), m_view(view) {}
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Colours come from the source's own RGB roles as unsigned 0xRRGGBB values, not from its
        // background and foreground roles.
        if (role == Qt::BackgroundRole)
            return QBrush(colour(QIdentityProxyModel::data(index, BatchListModel::BackgroundRgbRole).toUInt()));
        if (role == Qt::ForegroundRole)
            return QBrush(colour(QIdentityProxyModel::data(index, BatchListModel::ForegroundRgbRole).toUInt()));
        // A password command's new passwords show as dots, as in the phone book.
        if ((role == Qt::DisplayRole || role == Qt::AccessibleTextRole) && index.column() == BatchListModel::ColParameters
            && !ui::PasswordReveal::instance().shown()
            && QIdentityProxyModel::data(index.siblingAtColumn(BatchListModel::ColCode), Qt::DisplayRole).toInt()
                == codes::Passwords)
            return maskedPassword() + QStringLiteral("   ,   ") + maskedPassword();
        return QIdentityProxyModel::data(index, role);
    }

private:
    // A Base colour with lightness of 128 or more counts as a light palette, and the model's
    // colour is used unchanged. For example, a base of lightness 240 returns the RGB as is, while
    // on a base of lightness 40 the listed colours are remapped. Any other colour passes through
    // unchanged on either palette.
    QColor colour(unsigned rgb) const
    {
        const QPalette &p = m_view->palette();
        if (p.color(QPalette::Active, QPalette::Base).lightness() >= 128)
            return QColor(QRgb(rgb));
        switch (rgb) {
        case batchcolour::White: return p.color(QPalette::Active, QPalette::Base);
        case batchcolour::OddRow: return p.color(QPalette::Active, QPalette::AlternateBase);
        case batchcolour::Black: return p.color(QPalette::Active, QPalette::Text);
        case batchcolour::Green: return QColor(90, 200, 90);
        case batchcolour::Red: return QColor(255, 110, 110);
        case batchcolour::Blue: return QColor(120, 170, 255);
        default: return QColor(QRgb(rgb));
        }
    }
    QWidget *m_view;
};

// Gives each button an accessible name equal to its caption.
QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    return b;
}

} // namespace

// A null compareRun hides the Compare button and leaves showComparison unconnected. Backup and
// Restore stay hidden until setBackupRun supplies a run.
BatchSetupPage::BatchSetupPage(BatchSetupModel &model, CompareRun *compareRun, QWidget *parent)
    : QWidget(parent), m_model(&model), m_compareRun(compareRun)
{
    setAccessibleName(QStringLiteral("Batch Setup"));
    m_file = button(QStringLiteral("File"), this);
    m_selectAll = button(QStringLiteral("Select All"), this);
    m_deselectAll = button(QStringLiteral("Deselect All"), this);
    m_bufferClear = button(QStringLiteral("Buffer Clear"), this);
    m_batchSetup = button(QStringLiteral("Batch Setup"), this);
    m_autoStationId = new QCheckBox(QStringLiteral("Auto Station ID"), this);
    m_autoStationId->setAccessibleName(QStringLiteral("Auto Station ID"));
    m_compare = button(QStringLiteral("Compare with Logger"), this);
    m_compare->setToolTip(QStringLiteral("Read the logger and show which rows of the list would change a setting"));
    m_compare->setVisible(m_compareRun != nullptr);
    m_rerunFailed = button(QStringLiteral("Re-run failed rows"), this);
    m_rerunFailed->setToolTip(QStringLiteral("Run again the rows of the last run that did not succeed"));
    m_backup = button(QStringLiteral("Back up Logger..."), this);
    m_backup->setToolTip(QStringLiteral("Read every setting of the logger and save it as a configure file"));
    m_restore = button(QStringLiteral("Restore to Logger..."), this);
    m_restore->setToolTip(QStringLiteral("Open a configure file, compare it with the logger and send what differs"));
    m_backup->hide();
    m_restore->hide();
    m_runLabel = new ui::StatusText(QStringLiteral("Run progress"), this);
    m_runBar = new QProgressBar(this);
    m_runBar->setAccessibleName(QStringLiteral("Run progress"));
    m_runBar->setTextVisible(true);
    m_runBar->setFormat(QStringLiteral("%v of %m"));
    m_cancel = button(QStringLiteral("Cancel"), this);
    m_cancel->setToolTip(QStringLiteral("Stop after the row being sent; the rest is not sent"));
    m_source = new QLabel(this);
    m_source->setObjectName(QStringLiteral("listSource"));
    m_source->setAccessibleName(QStringLiteral("Configuration file"));
    m_source->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lastRunSummary"));
    m_summary->setAccessibleName(QStringLiteral("Last run"));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    m_view = new QTableView(this);
    m_view->setAccessibleName(QStringLiteral("Batch list"));
    auto *proxy = new ColourProxy(m_view);
    proxy->setSourceModel(&m_model->list());
    m_view->setModel(proxy);
    m_view->setShowGrid(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    // Each row is the font height plus 8 pixels tall.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_view->setWordWrap(false);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    // The text and code columns stay in the model but are hidden. The proxy still reads the code
    // column to decide password masking.
    m_view->setColumnHidden(BatchListModel::ColText, true);
    m_view->setColumnHidden(BatchListModel::ColCode, true);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);

    // Files and the logger on top, the list and the run below.
    auto *files = new QHBoxLayout;
    files->addWidget(m_file);
    files->addWidget(m_backup);
    files->addWidget(m_restore);
    files->addWidget(m_compare);
    files->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_selectAll);
    buttons->addWidget(m_deselectAll);
    buttons->addWidget(m_bufferClear);
    buttons->addStretch(1);
    buttons->addWidget(m_rerunFailed);
    buttons->addWidget(m_autoStationId);
    buttons->addWidget(m_batchSetup);
    auto *run = new QHBoxLayout;
    run->addWidget(m_runLabel);
    run->addWidget(m_runBar, 1);
    run->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addLayout(buttons);
    layout->addLayout(run);
    layout->addWidget(m_source);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_summary);

    // Each action's data holds its command. A dismissed menu gives a null action, and command 0
    // then means that nothing is run. The menu is freed with deleteLater after exec returns.
    connect(m_file, &QPushButton::clicked, this, [this] {
        QMenu *menu = buildFileMenu();
        // Under its button, as a menu opens from a button.
        QAction *chosen = menu->exec(m_file->mapToGlobal(QPoint(0, m_file->height())));
        const int command = chosen ? chosen->data().toInt() : 0;
        menu->deleteLater();
        if (command)
            runMenuCommand(command);
    });
    connect(m_selectAll, &QPushButton::clicked, m_model, &BatchSetupModel::selectAll);
    connect(m_deselectAll, &QPushButton::clicked, m_model, &BatchSetupModel::deselectAll);
    connect(m_bufferClear, &QPushButton::clicked, m_model, &BatchSetupModel::bufferClear);
    connect(m_batchSetup, &QPushButton::clicked, m_model, [this] { m_model->startBatchRun(true); });
    connect(m_compare, &QPushButton::clicked, this, &BatchSetupPage::compareWithLogger);
    connect(m_rerunFailed, &QPushButton::clicked, m_model, [this] { m_model->rerunFailedRows(); });
    // A recorded run changes lastRun, which decides whether "Re-run failed rows" is enabled.
    connect(m_model, &BatchSetupModel::runRecorded, this, &BatchSetupPage::refreshControls);
    connect(m_autoStationId, &QCheckBox::toggled, m_model, &BatchSetupModel::setAutoStationId);
    connect(m_view, &QWidget::customContextMenuRequested, this, &BatchSetupPage::showListMenu);
    connect(m_model, &BatchSetupModel::controlsChanged, this, &BatchSetupPage::refreshControls);
    connect(m_model, &BatchSetupModel::runProgress, this, &BatchSetupPage::showRunProgress);
    connect(m_cancel, &QPushButton::clicked, this, &BatchSetupPage::stopRunning);
    connect(m_backup, &QPushButton::clicked, this, &BatchSetupPage::backupLogger);
    connect(m_restore, &QPushButton::clicked, this, &BatchSetupPage::restoreToLogger);
    // Toggling password reveal repaints the list, so the proxy decides masking again for every
    // visible row.
    connect(&ui::PasswordReveal::instance(), &ui::PasswordReveal::changed, m_view->viewport(),
            qOverload<>(&QWidget::update));
    // After a reset or a status width change, the widths and hidden columns are applied again,
    // because the header's sections may have changed.
    connect(&m_model->list(), &BatchListModel::statusWidthChanged, this, &BatchSetupPage::applyColumnWidths);
    connect(&m_model->list(), &QAbstractItemModel::modelReset, this, &BatchSetupPage::applyColumnWidths);
    connect(&m_model->list(), &QAbstractItemModel::modelReset, this, &BatchSetupPage::refreshControls);
    connect(&m_model->list(), &QAbstractItemModel::rowsRemoved, this, &BatchSetupPage::refreshControls);

    if (m_compareRun)
        connect(m_compareRun, &CompareRun::finished, this, &BatchSetupPage::showComparison);

    // Starts with the run progress widgets hidden, since showRunProgress(0, 0) hides them.
    applyColumnWidths();
    refreshControls();
    showRunProgress(0, 0);
}

// A total of zero or less hides the label, bar and Cancel. For example, row 3 of 10 shows "Row 3
// of 10" and sets the bar to 3 out of the range 0 to 10.
void BatchSetupPage::showRunProgress(int row, int rows)
{
    const bool on = rows > 0;
    m_runLabel->setVisible(on);
    m_runBar->setVisible(on);
    m_cancel->setVisible(on);
    if (!on)
        return;
    m_runLabel->showText(QStringLiteral("Row %1 of %2").arg(row).arg(rows));
    m_runBar->setRange(0, rows);
    m_runBar->setValue(row);
}

BatchSetupPage::~BatchSetupPage() = default;

// Refreshes first, because the compare is no longer running. std::exchange reads and clears
// m_restoring, so a later plain compare is not taken for a restore. A read result below zero means
// refused, above zero means unanswered, and zero means success.
void BatchSetupPage::showComparison()
{
    refreshControls();
    const bool restoring = std::exchange(m_restoring, false);
    const int r = m_compareRun->readResult();
    if (r < 0)
        return; // the read was refused; the user has been told why
    if (r != 0) {
        showMessage(restoring ? QStringLiteral("Restore to Logger stopped: the logger did not answer a read. Nothing "
                                               "was sent.")
                              : QStringLiteral("Compare with Logger stopped: the logger did not answer a read."));
        return;
    }
    // The model marks the rows that differ and returns how many there are.
    const int differing = m_model->showComparison(m_compareRun->rows());
    if (restoring) {
        // The rows that differ are checked; the run asks before it sends.
        if (differing == 0)
            showMessage(QStringLiteral("Every row is the same on the logger: there is nothing to restore."));
        else
            m_model->startBatchRun(true);
        return;
    }
    showMessage(differing ? QStringLiteral("%1 of %2 rows differ from the logger; they are checked, ready to run.")
                                .arg(differing)
                                .arg(m_compareRun->rows().size())
                          : QStringLiteral("Every row is the same on the logger."));
}

// Sends only batch table entries whose command bytes are not empty. If none remain, the user is
// told to open a file and nothing starts.
void BatchSetupPage::compareWithLogger()
{
    if (!m_compareRun || m_compareRun->running() || m_model->running())
        return;
    std::vector<std::pair<int, QByteArray>> rows;
    for (const auto &entry : m_model->session().batchTable().entries())
        if (!entry.second.isEmpty())
            rows.push_back(entry);
    if (rows.empty()) {
        showMessage(QStringLiteral("Open a configure file first: there is nothing to compare."));
        return;
    }
    // The refresh disables Compare while the run is going.
    m_compareRun->start(rows);
    refreshControls();
}

// Each action carries its command in its data. The default file entry appears only when the model
// has a default path, and it is disabled when no such file exists. The caller frees the menu.
QMenu *BatchSetupPage::buildFileMenu()
{
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Open Configure File"))->setData(int(OpenConfigureFile));
    // The model's default file, by its name.
    const QString defaults = defaultConfigFile(m_model->session().modelCode());
    if (!defaults.isEmpty()) {
        QAction *open = menu->addAction(QStringLiteral("Open Default File %1").arg(QFileInfo(defaults).fileName()));
        open->setData(int(OpenDefaultFile));
        open->setEnabled(QFileInfo(defaults).isFile());
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Save Configure File"))->setData(int(SaveConfigureFile));
    return menu;
}

QMenu *BatchSetupPage::buildListMenu()
{
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Delete"))->setData(int(DeleteRows));
    return menu;
}

// When the hook is set it replaces both dialogs and receives no suggested name. The chosen path,
// empty if the dialog is cancelled, is passed to remember.
QString BatchSetupPage::chooseFile(bool save, const QString &suggestedName)
{
    if (m_chooser)
        return m_chooser(save);
    // In the folder used last, else the documents folder.
    const QString filter = QStringLiteral("cfg Files(*.cfg)");
    const QString chosen = save ? QFileDialog::getSaveFileName(this, QStringLiteral("Save Configure File"),
                                                               ui::folders::inStart(suggestedName.isEmpty()
                                                                                        ? QStringLiteral("Datalogger_Setup.cfg")
                                                                                        : suggestedName),
                                                               filter)
                                : QFileDialog::getOpenFileName(this, QStringLiteral("Open Configure File"),
                                                               ui::folders::start(), filter);
    ui::folders::remember(chosen);
    return chosen;
}

// DeleteRows takes every selected row in the view, not just the row that was right-clicked, and
// the list passed to the model may be empty.
void BatchSetupPage::runMenuCommand(int command)
{
    switch (command) {
    case OpenConfigureFile: {
        const QString path = chooseFile(false);
        if (!path.isEmpty())
            m_model->openConfigFile(path);
        break;
    }
    case OpenDefaultFile:
        m_model->openConfigFile(defaultConfigFile(m_model->session().modelCode()));
        break;
    case SaveConfigureFile: {
        // An empty list is refused with a hint instead of opening a save dialog.
        if (!m_model->canSave()) {
            showMessage(QStringLiteral("The list is empty: there is nothing to save. Read the logger first (\"Back up "
                                       "Logger...\", or #1, #2, #3 and then Batch), or open a configure file."));
            break;
        }
        const QString path = chooseFile(true);
        if (!path.isEmpty())
            m_model->saveConfigFile(path);
        break;
    }
    case DeleteRows: {
        QList<int> rows;
        for (const QModelIndex &i : m_view->selectionModel()->selectedRows())
            rows << i.row();
        m_model->deleteRows(rows);
        break;
    }
    default:
        break;
    }
}

// The Backup button needs a run, and Restore needs both a backup run and a compare run. A null run
// only hides the buttons and connects nothing.
void BatchSetupPage::setBackupRun(BackupRun *run)
{
    m_backupRun = run;
    m_backup->setVisible(run != nullptr);
    m_restore->setVisible(run != nullptr && m_compareRun != nullptr);
    if (!run)
        return;
    connect(run, &BackupRun::stepStarted, this, &BatchSetupPage::showBackupStep);
    connect(run, &BackupRun::finished, this, &BatchSetupPage::backupFinished);
    refreshControls();
}

// The hook, when set, replaces the question dialog. The dialog names the logger by its id and
// fills messages with the user's choice.
bool BatchSetupPage::askBackup(bool *messages)
{
    if (m_askBackup)
        return m_askBackup(messages);
    return ui::askWholeRead(this, QStringLiteral("Back up Logger"),
                            QStringLiteral("Reads #1, #2, #3 and the alarm delays of logger %1, then saves them as a "
                                           "configure file.")
                                .arg(QString::fromLocal8Bit(m_model->session().currentEntry().id)),
                            QStringLiteral("Back up"), messages);
}

// Refuses to start while the backup, a batch run or a compare is running. The session guard uses
// its own text when no link is connected. The messages choice made in the dialog is passed on to
// the run.
void BatchSetupPage::backupLogger()
{
    if (!m_backupRun || m_backupRun->running() || m_model->running() || (m_compareRun && m_compareRun->running()))
        return;
    CommandGuard g = CommandGuard::mainWindow(Route::Active, true);
    g.notConnectedSerial = g.notConnectedEthernet = QStringLiteral("Before Back up Logger, please Connect!");
    if (!m_model->session().guard(g))
        return;
    bool messages = false;
    if (!askBackup(&messages))
        return;
    m_backupRun->start(messages);
    refreshControls();
}

// The index is zero-based: index 2 of 5 shows "(3 of 5)" while the bar sits at 2 of 5. Cancel is
// relabelled Stop here and set back in backupFinished. The widgets are shown directly, since
// showRunProgress is not used for the backup.
void BatchSetupPage::showBackupStep(int index, int count, const QByteArray &label)
{
    m_runLabel->setText(QStringLiteral("Backing up: %1 (%2 of %3)").arg(QString::fromLatin1(label)).arg(index + 1).arg(count));
    m_runBar->setRange(0, count);
    m_runBar->setValue(index);
    m_cancel->setText(QStringLiteral("Stop"));
    for (QWidget *w : {static_cast<QWidget *>(m_runLabel), static_cast<QWidget *>(m_runBar),
                       static_cast<QWidget *>(m_cancel)})
        w->show();
}

// Hides the progress and restores the Cancel caption before any outcome is handled. A nonzero
// result still leads to saving when the run is incomplete, meaning that some reads did succeed.
void BatchSetupPage::backupFinished(int result)
{
    showRunProgress(0, 0);
    m_cancel->setText(QStringLiteral("Cancel"));
    refreshControls();
    if (result == ReadSequence::Refused)
        return; // the user has been told why
    if (result == ReadSequence::Stopped) {
        showMessage(QStringLiteral("Back up Logger stopped: nothing was saved."));
        return;
    }
    // A read that went unanswered after others: what was read can be saved.
    const bool incomplete = m_backupRun->incomplete();
    if (result != 0 && !incomplete) {
        showMessage(QStringLiteral("Back up Logger stopped: the logger did not answer a read (%1). Nothing was saved.")
                        .arg(resultText(result, false).trimmed()));
        return;
    }
    if (incomplete)
        showMessage(QStringLiteral("Back up Logger is incomplete: the logger did not answer %1. What was read can "
                                   "be saved; the file will not hold those settings.")
                        .arg(m_backupRun->missingText()));
    const QString path = chooseFile(true, m_backupRun->suggestedFileName());
    if (path.isEmpty()) {
        // The rows stay listed: Save Configure File can still save them.
        m_model->listTable(true);
        return;
    }
    // A positive count is reported with the file name, and zero reports that nothing could be
    // saved. A negative count shows no message here.
    const int rows = m_backupRun->save(path);
    if (rows > 0)
        showMessage(QStringLiteral("Saved %1 settings of logger %2 to %3.%4")
                        .arg(rows)
                        .arg(QString::fromLocal8Bit(m_backupRun->stationId()),
                             QDir::toNativeSeparators(BatchSetupModel::withCfgSuffix(path)),
                             incomplete ? QStringLiteral(" Not read: %1.").arg(m_backupRun->missingText()) : QString()));
    else if (rows == 0)
        showMessage(QStringLiteral("Nothing was read that could be saved."));
}

// Cancel is shared: it stops a running backup, and otherwise cancels the model's batch run.
void BatchSetupPage::stopRunning()
{
    if (m_backupRun && m_backupRun->running())
        m_backupRun->stop();
    else
        m_model->cancelRun();
}

// Checks the link type, the connection and the file before the compare. m_restoring is set before
// compareWithLogger so that showComparison sees it.
void BatchSetupPage::restoreToLogger()
{
    if (!m_compareRun || m_compareRun->running() || m_model->running() || (m_backupRun && m_backupRun->running()))
        return;
    if (!m_model->linkAllowsBatch()) {
        showMessage(QStringLiteral("Restore to Logger needs RS232 or Ethernet: over the GSM modem settings are not "
                                   "sent in a batch."));
        return;
    }
    CommandGuard g = CommandGuard::mainWindow(Route::Active, true);
    g.notConnectedSerial = g.notConnectedEthernet = QStringLiteral("Before Restore to Logger, please Connect!");
    if (!m_model->session().guard(g))
        return;
    const QString path = chooseFile(false);
    if (path.isEmpty() || !m_model->openConfigFile(path))
        return;
    // Compared first, so that only what differs is sent.
    m_restoring = true;
    compareWithLogger();
    // compareWithLogger may return without starting, for example when the opened file has no
    // commands. The flag is cleared so that a later compare is not treated as a restore.
    if (!m_compareRun->running())
        m_restoring = false;
}

// Ignored during a run or outside any row.
void BatchSetupPage::showListMenu(const QPoint &pos)
{
    if (m_model->running())
        return;
    const QModelIndex at = m_view->indexAt(pos);
    if (!at.isValid())
        return;
    QMenu *menu = buildListMenu();
    QAction *chosen = menu->exec(m_view->viewport()->mapToGlobal(pos));
    menu->deleteLater();
    if (chosen)
        runMenuCommand(chosen->data().toInt());
}

// A row counts as failed when audit::succeeded rejects its result. One failed row in the last run
// is enough to enable "Re-run failed rows". Backup is enabled regardless of the batch buttons, but
// not during a run, compare or backup.
void BatchSetupPage::refreshControls()
{
    const bool batch = m_model->batchButtonsEnabled();
    m_batchSetup->setEnabled(batch);
    m_file->setEnabled(batch);
    m_selectAll->setEnabled(batch);
    m_deselectAll->setEnabled(batch);
    m_bufferClear->setEnabled(m_model->bufferClearEnabled());
    const bool comparing = m_compareRun && m_compareRun->running();
    m_compare->setEnabled(batch && !comparing);
    bool failed = false;
    for (const AuditRow &row : m_model->lastRun().rows)
        failed = failed || !audit::succeeded(row.result);
    m_rerunFailed->setEnabled(batch && !comparing && failed);
    const bool backingUp = m_backupRun && m_backupRun->running();
    m_backup->setEnabled(!m_model->running() && !comparing && !backingUp);
    m_restore->setEnabled(batch && !comparing && !backingUp);
    // The box is set only when it differs from the model, since setChecked emits toggled, which
    // writes back to the model.
    if (m_autoStationId->isChecked() != m_model->autoStationId())
        m_autoStationId->setChecked(m_model->autoStationId());
    const QString source = m_model->listSourceText();
    m_source->setText(source);
    m_source->setVisible(!source.isEmpty());
    const QString summary = m_model->lastRunSummary();
    m_summary->setText(summary.isEmpty() ? QString() : QStringLiteral("Last run: ") + summary);
    m_summary->setVisible(!summary.isEmpty());
}

// Number is 100 pixels wide, Object is 240 pixels, and Status takes the model's width. The last
// column stretches to fill the rest.
void BatchSetupPage::applyColumnWidths()
{
    QHeaderView *h = m_view->horizontalHeader();
    h->resizeSection(BatchListModel::ColNumber, 100);
    h->resizeSection(BatchListModel::ColStatus, m_model->list().statusWidth());
    h->resizeSection(BatchListModel::ColObject, 240);
    m_view->setColumnHidden(BatchListModel::ColText, true);
    m_view->setColumnHidden(BatchListModel::ColCode, true);
}

// Widths are applied again after each resize.
void BatchSetupPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    applyColumnWidths();
}

} // namespace kaspen
