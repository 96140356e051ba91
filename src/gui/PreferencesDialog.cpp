/*
 * Offers one setting, how the session decides a reply is complete, and applies it the moment the
 * box is toggled. The constructor reads the current timing from the session; each toggle both
 * stores the choice and sets the session. applyRemembered gives a session the stored timing
 * without the dialog being opened.
 */
#include "gui/PreferencesDialog.h"
#include "gui/common/Preferences.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace kaspen {

PreferencesDialog::PreferencesDialog(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Preferences"));
    auto *layout = new QVBoxLayout(this);
    m_quietGap = new QCheckBox(QStringLiteral("Wait for the line to be quiet after each reply"), this);
    m_quietGap->setAccessibleName(m_quietGap->text());
    // Checked before the toggled connection is made, so showing the dialog neither stores nor
    // changes anything.
    m_quietGap->setChecked(session.replyTiming() == ReplyTiming::QuietGap);
    layout->addWidget(m_quietGap);
    auto *why = new QLabel(QStringLiteral("A reply is normally taken as soon as it is complete. Tick this for a logger "
                                          "whose replies come cut in two or that sends texts of its own after its "
                                          "answer: every reply then waits until the line has been quiet for 200 ms "
                                          "(Ethernet: 100 ms), about 0.2 s more for each command."),
                           this);
    why->setWordWrap(true);
    why->setBuddy(m_quietGap);
    m_quietGap->setAccessibleDescription(why->text());
    layout->addWidget(why);
    // Close carries the reject role, so it arrives as rejected; nothing needs saving because every
    // toggle has already been applied.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(420);

    connect(m_quietGap, &QCheckBox::toggled, this, [this](bool on) {
        ui::prefs::setQuietGap(on);
        // Ticked means QuietGap, unticked WhenComplete; applyRemembered uses the same mapping.
        m_session.setReplyTiming(on ? ReplyTiming::QuietGap : ReplyTiming::WhenComplete);
    });
}

void PreferencesDialog::applyRemembered(Session &session)
{
    session.setReplyTiming(ui::prefs::quietGap() ? ReplyTiming::QuietGap : ReplyTiming::WhenComplete);
}

} // namespace kaspen
