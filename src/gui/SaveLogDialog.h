#pragma once
// "Save Log": where to save every sent and received text of this session,
// and whether the passwords go into the file. The file is meant for
// support, so they are left out (shown as "••••••") unless "Include
// passwords" is ticked.

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace kaspen {

class SaveLogDialog : public QDialog {
    Q_OBJECT
public:
    SaveLogDialog(const QString &suggestedPath, QWidget *parent = nullptr);

    QString path() const;
    bool includePasswords() const;
    QLineEdit *pathEdit() const { return m_path; }
    QCheckBox *includePasswordsBox() const { return m_include; }

private:
    void browse();

    QLineEdit *m_path;
    QCheckBox *m_include;
};

} // namespace kaspen
