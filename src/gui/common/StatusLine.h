#pragma once
// The status bar at the foot of the main window: the link, the port or the
// module's address, the logger, the last result with its time (of a command
// or a module operation), and the progress of a batch or Init run. It
// follows the status area.

#include <QStatusBar>


namespace kaspen {
class MainModel;
namespace ui {

class StatusText;

class StatusLine : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusLine(MainModel &model, QWidget *parent = nullptr);

    QString linkText() const;
    QString placeText() const;
    QString loggerText() const;
    QString resultText() const;
    QString runText() const;

public slots:
    void refresh();
    // "row i of n" of a batch or Init run; n = 0 hides it.
    void showRun(int row, int rows);

private:
    void resultShown(const QString &status);

    MainModel &m_model;
    StatusText *m_link;
    StatusText *m_place;
    StatusText *m_logger;
    StatusText *m_result;
    StatusText *m_run;
};

} // namespace ui
} // namespace kaspen
