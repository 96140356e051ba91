#pragma once
// Edit > Preferences: the choices that change how the program works with
// every logger. Each check box acts as it is toggled and is remembered.

#include <QDialog>

class QCheckBox;

namespace kaspen {

class Session;

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    PreferencesDialog(Session &session, QWidget *parent = nullptr);

    QCheckBox *quietGapBox() const { return m_quietGap; }

    // Sets the session's reply timing from the remembered choice.
    static void applyRemembered(Session &session);

private:
    Session &m_session;
    QCheckBox *m_quietGap = nullptr;
};

} // namespace kaspen
