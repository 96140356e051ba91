/*
 * Asks which logger model the program works with and remembers the answer. The constructor builds
 * one radio button per model in a button group, keeps the checked button's id in m_model and
 * preselects the remembered model. accept refuses to close until a model is chosen, then stores
 * it. The two free functions locate the companion program next to this executable and start it
 * without waiting for it.
 */
#include "gui/ModelSelectDialog.h"
#include "base/MessageSink.h"
#include "session/Session.h"
#include "gui/common/Pictures.h"
#include "gui/common/Preferences.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kaspen {

ModelSelectDialog::ModelSelectDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Model Selection"));
    setWindowIcon(ui::applicationIcon());
    // Shown in the task bar like a main window.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Please select model (Version V7.1)"), this);
    layout->addWidget(label);

    auto *grid = new QGridLayout;
    // Each row is a radio with its description label beside it, and the radio carries the
    // description for screen readers too. The caller keeps the returned radio.
    auto addRow = [&](int row, const QString &name, const QString &description) {
        auto *radio = new QRadioButton(name, this);
        radio->setAccessibleName(name);
        radio->setAccessibleDescription(description);
        auto *text = new QLabel(description, this);
        // With the label as buddy, a click or mnemonic on the description reaches its radio.
        text->setBuddy(radio);
        grid->addWidget(radio, row, 0);
        grid->addWidget(text, row, 1);
        return radio;
    };
    m_a = addRow(0, QStringLiteral("ORVEL-A"), QStringLiteral("Multipoint Temperature SMS Data Logger"));
    m_c = addRow(1, QStringLiteral("ORVEL-C"), QStringLiteral("Multipoint Temperature NET Data Logger"));
    m_b = addRow(2, QStringLiteral("ORVEL-B"), QStringLiteral("Multipoint Temperature SMS NET Data Logger"));
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(16);
    layout->addLayout(grid);

    // No radio is selected at start.
    auto *group = new QButtonGroup(this);
    // The group's ids are the model codes, so idToggled hands the code straight to m_model.
    group->addButton(m_a, ModelOrvelA);
    group->addButton(m_c, ModelOrvelC);
    group->addButton(m_b, ModelOrvelB);
    // The checked state counts, however it came (mouse, keyboard, a screen
    // reader's toggle action, setChecked).
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Unchecking is ignored: in an exclusive group the newly checked button's own signal sets
        // the new code.
        if (checked)
            m_model = id;
    });
    // The model chosen last time is chosen again; OK still has to be pressed.
    // The focus is on it, so that Space cannot switch to another model.
    if (QRadioButton *last = radio(ui::prefs::lastModel())) {
        // The connection above already exists, so this preselection sets m_model too. A remembered
        // code that radio does not know gives nullptr, and then nothing is preselected.
        last->setChecked(true);
        last->setFocus(Qt::TabFocusReason);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ModelSelectDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ModelSelectDialog::reject);
    layout->addWidget(buttons);
}

// Maps a model code to its radio button; any other code gives nullptr.
QRadioButton *ModelSelectDialog::radio(int modelCode) const
{
    switch (modelCode) {
    case ModelOrvelA: return m_a;
    case ModelOrvelB: return m_b;
    case ModelOrvelC: return m_c;
    default: return nullptr;
    }
}

void ModelSelectDialog::accept()
{
    // m_model is 0 while no radio has been checked, and the dialog stays open with a message.
    if (m_model == 0) {
        showMessage(QStringLiteral("Please Select suitable model"));
        return;
    }
    ui::prefs::setLastModel(m_model);
    QDialog::accept();
}

QString companionProgramPath()
{
    // The program is looked for only in this executable's own folder.
    const QString dir = QCoreApplication::applicationDirPath();
#ifdef Q_OS_WIN
    return QDir(dir).filePath(QStringLiteral("ORVEL-C.exe"));
#else
    // Outside Windows the file name with the .exe ending is preferred if it exists, else the name
    // without it.
    const QString exe = QDir(dir).filePath(QStringLiteral("ORVEL-C.exe"));
    if (QFile::exists(exe))
        return exe;
    return QDir(dir).filePath(QStringLiteral("ORVEL-C"));
#endif
}

void startCompanionProgram()
{
    // Detached and with no arguments: the child is not waited for and keeps running after this
    // process ends.
    QProcess::startDetached(companionProgramPath(), {});
}

} // namespace kaspen
