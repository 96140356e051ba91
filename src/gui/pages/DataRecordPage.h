#pragma once
// The Data Record page (settings sheet page 6): thin widgets over
// DataRecordModel, the result list beside its chart, and the modeless
// "File Download Status" window of a download.

#include "gui/common/Accessibility.h"

#include <QDialog>
#include <functional>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace kaspen {

class DataRecordModel;
class DataRecordChart;
class Session;

// The "File Download Status" window: progress bar, "received\total" and Cancel.
class DownloadStatusWindow : public QDialog {
    Q_OBJECT
public:
    explicit DownloadStatusWindow(QWidget *parent = nullptr);
    void setProgress(int received, int total);
    // Shown under the bar when a request went unanswered.
    void setNote(const QString &text);
    QProgressBar *bar() const { return m_bar; }
    QLabel *text() const { return m_text; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void cancelRequested(); // WM_USER+24
    void closing();         // WM_USER+23

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QProgressBar *m_bar;
    ui::StatusText *m_text;
    QLabel *m_note;
    QPushButton *m_cancel;
};

class DataRecordPage : public QWidget {
    Q_OBJECT
public:
    explicit DataRecordPage(DataRecordModel &model, QWidget *parent = nullptr);
    ~DataRecordPage() override;

    DataRecordModel &model() { return *m_model; }


    // The save dialog of a download; tests replace it (return "" to cancel).
    void setSaveChooser(std::function<QString(const QString &proposed)> chooser) { m_chooser = std::move(chooser); }
    void setCsvChooser(std::function<QString()> chooser) { m_csvChooser = std::move(chooser); }
    // The open dialog of "Open Download File..." and the save dialog of
    // "Export Chart..."; tests replace them (return "" to cancel).
    void setOpenChooser(std::function<QString()> chooser) { m_openChooser = std::move(chooser); }
    void setChartChooser(std::function<QString()> chooser) { m_chartChooser = std::move(chooser); }

    QTableWidget *list() const { return m_list; }
    DataRecordChart *chart() const { return m_chart; }
    QTabWidget *views() const { return m_views; }
    DownloadStatusWindow *statusWindow() const { return m_window; }
    QPushButton *queryButton() const { return m_query; }
    QPushButton *retrieveButton() const { return m_retrieve; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *openFileButton() const { return m_openFile; }
    QPushButton *exportChartButton() const { return m_exportChart; }
    // What the list shows when it holds a file's records.
    ui::StatusText *sourceLabel() const { return m_source; }
    QComboBox *hourList() const { return m_hour; }
    QComboBox *minuteList() const { return m_minute; }
    QComboBox *countList() const { return m_count; }
    QComboBox *perRequestList() const { return m_perRequest; }
    QDateEdit *queryDate() const { return m_date; }
    QDateEdit *startDate() const { return m_start; }
    QDateEdit *endDate() const { return m_end; }
    QLineEdit *filePath() const { return m_path; }
    QLabel *estimateLabel() const { return m_estimate; }

    void retrieve();  // "Retrieve"
    // Fills "Number of Records:" and "Records per request:" with what the
    // link allows (the GSM modem one record); called when the link changes.
    void refillChoices();
    void exportCsv(); // "Export CSV..."
    void openDownloadFile(); // "Open Download File..."
    void exportChart();      // "Export Chart..."

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void refreshEstimate();
    void rebuildList();
    void addRows(int first, int count);
    void refillCount();
    void refillPerRequest();
    void openWindow(int total);
    void closeWindow();
    void showFinishedDownload();
    // Export CSV and Export Chart: nothing to export is said; else the
    // chosen file is written, a failure said with its path.
    void exportWith(const QString &nothing, const std::function<QString()> &choose,
                    const std::function<bool(const QString &, QString *)> &write);

    DataRecordModel *m_model;
    std::function<QString(const QString &)> m_chooser;
    std::function<QString()> m_csvChooser;
    std::function<QString()> m_openChooser;
    std::function<QString()> m_chartChooser;
    QDateEdit *m_date = nullptr;
    QComboBox *m_hour = nullptr;
    QComboBox *m_minute = nullptr;
    QComboBox *m_count = nullptr;
    QPushButton *m_query = nullptr;
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    QComboBox *m_perRequest = nullptr;
    QPushButton *m_retrieve = nullptr;
    QLineEdit *m_path = nullptr;
    QLabel *m_estimate = nullptr;
    // The records per request the user chose (remembered), shown wherever
    // the link allows that many.
    int m_chosenPerRequest = 0;
    QPushButton *m_export = nullptr;
    QPushButton *m_openFile = nullptr;
    QPushButton *m_exportChart = nullptr;
    ui::StatusText *m_source = nullptr;
    QTabWidget *m_views = nullptr;
    QTableWidget *m_list = nullptr;
    DataRecordChart *m_chart = nullptr;
    DownloadStatusWindow *m_window = nullptr;
};

} // namespace kaspen
