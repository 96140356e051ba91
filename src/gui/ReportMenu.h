#pragma once
// File > Commissioning Report...: reads every setting of the connected logger
// and saves the commissioning report as a PDF.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QProgressDialog;
class QThread;
class QWidget;

namespace kaspen {

class PageSet;
namespace report {
class ReportRun;
struct Facts;
}

class ReportMenu : public QObject {
    Q_OBJECT
public:
    ReportMenu(PageSet &pages, QWidget *window);
    ~ReportMenu() override;

    QAction *action() const { return m_action; }

    // Seams for tests: whether to read the alarm messages too (false:
    // cancelled), and where to save (empty: cancelled).
    using Ask = std::function<bool(bool *messages)>;
    using Chooser = std::function<QString(const QString &proposed)>;
    void setAsk(Ask ask) { m_ask = std::move(ask); }
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    void start();
    // Reading the logger or writing the PDF.
    bool running() const;

private:
    bool ask(bool *messages);
    QString choosePath(const QString &proposed);
    void finished();
    // Writes the PDF on a thread of its own, then says where it is.
    void save(const report::Facts &facts, const QString &path);

    PageSet &m_pages;
    QWidget *m_window;
    QAction *m_action;
    std::unique_ptr<report::ReportRun> m_run;
    QProgressDialog *m_progress = nullptr;
    QThread *m_writer = nullptr; // writing the PDF
    bool m_stopped = false; // the user pressed Stop
    Ask m_ask;
    Chooser m_chooser;
};

} // namespace kaspen
