#pragma once
// The "Batch Setup" page: the batch list with its check boxes, the "File"
// menu (Open / Save Configure File), Select All, Deselect All, Buffer Clear,
// the right-click Delete, "Auto Station ID" and "Batch Setup". A thin window
// over BatchSetupModel.

#include "gui/common/Accessibility.h"
#include "pages/batch/BatchSetupModel.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;

namespace kaspen {

class BackupRun;
class CompareRun;
class MainModel;
class Session;

class BatchSetupPage : public QWidget {
    Q_OBJECT
public:
    // Menu commands of the "File" pop-up and the list's pop-up.
    enum MenuCommand { OpenConfigureFile = 11, SaveConfigureFile = 12, DeleteRows = 13, OpenDefaultFile = 14 };

    // With a compare run the page offers "Compare with Logger".
    explicit BatchSetupPage(BatchSetupModel &model, CompareRun *compareRun = nullptr, QWidget *parent = nullptr);
    ~BatchSetupPage() override;

    BatchSetupModel &model() { return *m_model; }

    // Compare with Logger: reads the logger and shows, row by row, what the
    // file would change; only the differing rows stay checked.
    void compareWithLogger();
    CompareRun *compareRun() const { return m_compareRun; }

    // With a backup run the page offers "Back up Logger..." and "Restore to
    // Logger...".
    void setBackupRun(BackupRun *run);
    BackupRun *backupRun() const { return m_backupRun; }
    // Back up Logger: asks whether to read the alarm messages too, reads the
    // logger with progress and Stop, then saves a configuration file.
    void backupLogger();
    // Restore to Logger: opens a file into the list, compares it with the
    // logger and sends the rows that differ once the user confirms.
    void restoreToLogger();
    QPushButton *backupButton() const { return m_backup; }
    QPushButton *restoreButton() const { return m_restore; }
    // Replaces the backup question (tests): false for Cancel; *messages
    // says whether the alarm messages are read too.
    using BackupQuestion = std::function<bool(bool *messages)>;
    void setBackupQuestion(BackupQuestion ask) { m_askBackup = std::move(ask); }
    QPushButton *compareButton() const { return m_compare; }
    QPushButton *rerunFailedButton() const { return m_rerunFailed; }

    // Runs a menu command as if chosen. Open and Save ask for the file
    // through the chooser (a file dialog unless replaced).
    void runMenuCommand(int command);
    // Replaces the file dialogs (tests): returns the chosen path, or an
    // empty text for Cancel.
    using FileChooser = std::function<QString(bool save)>;
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    // The controls, for the main window and tests.
    QTableView *listView() const { return m_view; }
    QPushButton *fileButton() const { return m_file; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *deselectAllButton() const { return m_deselectAll; }
    QPushButton *bufferClearButton() const { return m_bufferClear; }
    QPushButton *batchSetupButton() const { return m_batchSetup; }
    QCheckBox *autoStationIdBox() const { return m_autoStationId; }
    // The run's progress ("Row i of n"), its bar and Cancel; shown while a
    // batch or Init run goes.
    QLabel *runLabel() const { return m_runLabel; }
    // The file the list shows, and the one-line summary of the last run.
    QLabel *sourceLabel() const { return m_source; }
    QLabel *summaryLabel() const { return m_summary; }
    QProgressBar *runProgressBar() const { return m_runBar; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The pop-up menus as they are built when shown (tests read their texts).
    QMenu *buildFileMenu();
    QMenu *buildListMenu();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void refreshControls();
    void showRunProgress(int row, int rows);
    void showComparison();
    void applyColumnWidths();
    void showListMenu(const QPoint &pos);
    QString chooseFile(bool save, const QString &suggestedName = QString());
    bool askBackup(bool *messages);
    void showBackupStep(int index, int count, const QByteArray &label);
    void backupFinished(int result);
    void stopRunning();

    BatchSetupModel *m_model;
    QTableView *m_view;
    QPushButton *m_file;
    QPushButton *m_selectAll;
    QPushButton *m_deselectAll;
    QPushButton *m_bufferClear;
    QPushButton *m_batchSetup;
    QCheckBox *m_autoStationId;
    QPushButton *m_compare;
    QPushButton *m_rerunFailed;
    QPushButton *m_backup;
    QPushButton *m_restore;
    BackupRun *m_backupRun = nullptr;
    BackupQuestion m_askBackup;
    bool m_restoring = false; // a comparison that goes on to the run
    CompareRun *m_compareRun = nullptr;
    ui::StatusText *m_runLabel;
    QLabel *m_source;
    QLabel *m_summary;
    QProgressBar *m_runBar;
    QPushButton *m_cancel;
    FileChooser m_chooser;
};

} // namespace kaspen
