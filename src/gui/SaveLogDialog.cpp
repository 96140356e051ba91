/*
 * Asks where to save the session's log and whether passwords go into it. The path field starts
 * with the suggested path and can be typed in or filled by Browse. Save closes the dialog only
 * when the trimmed path is not empty; the caller then reads path and includePasswords.
 */
#include "gui/SaveLogDialog.h"

#include "gui/common/FileFolders.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaspen {

SaveLogDialog::SaveLogDialog(const QString &suggestedPath, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Save Log"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Every text sent and received in this session, one line each, for support."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&File:"), this);
    m_path = new QLineEdit(suggestedPath, this);
    m_path->setAccessibleName(QStringLiteral("File"));
    m_path->setMinimumWidth(360);
    label->setBuddy(m_path);
    auto *browse = new QPushButton(QStringLiteral("&Browse..."), this);
    // Not auto-default, so Enter in the path field means Save rather than Browse.
    browse->setAutoDefault(false);
    row->addWidget(label);
    row->addWidget(m_path, 1);
    row->addWidget(browse);
    layout->addLayout(row);

    m_include = new QCheckBox(QStringLiteral("&Include passwords"), this);
    m_include->setAccessibleName(QStringLiteral("Include passwords"));
    m_include->setToolTip(QStringLiteral("Without it every password in the file shows as dots"));
    layout->addWidget(m_include);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A blank or all-space path keeps the dialog open without a message.
        if (!path().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &SaveLogDialog::browse);
    layout->addWidget(buttons);
}

QString SaveLogDialog::path() const
{
    // Surrounding spaces are dropped, so "  log.txt " gives "log.txt".
    return m_path->text().trimmed();
}

bool SaveLogDialog::includePasswords() const
{
    return m_include->isChecked();
}

void SaveLogDialog::browse()
{
    // The file dialog starts from whatever path is typed.
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save Log"), path(), QStringLiteral("Text files (*.txt)"));
    // Cancelling the file dialog leaves the typed path as it was.
    if (!chosen.isEmpty())
        m_path->setText(chosen);
}

} // namespace kaspen
