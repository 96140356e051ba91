// The two alarm message pages as widgets: their rows and names, typing,
// the buttons, and the main window's delivery of slot read replies.

#include "gui/MainWindow.h"
#include "gui/pages/AlarmMessagePage.h"
#include "pages/alarms/AlarmMessageModel.h"
#include "support/FakeLine.h"
#include "support/PageFixture.h"
#include "support/PhoneBookScratch.h"
#include "support/QueuedCalls.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::PageFixture;

namespace {

// Sends one key press per character, with the character as the event text. Calls queued for a key
// are run before the next key, so each key sees the result of the previous one.
void type(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        test::runQueuedCalls();
    }
}

// Collects the text of every non-empty label whose own hidden flag is clear. isHidden does not
// consider hidden ancestors.
QStringList visibleLabels(QWidget *page)
{
    QStringList texts;
    for (QLabel *l : page->findChildren<QLabel *>())
        if (!l->isHidden() && !l->text().isEmpty())
            texts << l->text();
    return texts;
}

} // namespace

TEST(AlarmPages, AccessibleNamesAndRows)
{
    // Each model is declared before its page, so it is destroyed after the page that uses it.
    PageFixture f(ModelOrvelA);
    AlarmMessageModel adModel(f.session, AlarmPage::Ad);
    AlarmMessagePage ad(adModel);
    AlarmMessageModel inModel(f.session, AlarmPage::In);
    AlarmMessagePage in(inModel);
    struct Case {
        AlarmMessagePage *page;
        int slot;
        const char *words;
    };
    // Slot numbers are the model's own; slots 15 and 41 both belong to the IN page's power source
    // rows.
    const std::vector<Case> cases = {
        {&ad, 31, "Analog Channel AD05 Alert Low"},
        {&ad, 0, "Humidity Channel Alert High"},
        {&ad, 39, "Temperature 1 Channel Alert Low"},
        {&in, 41, "Power Source On Alert"},
        {&in, 15, "Power Source Off Alert"},
        {&in, 17, "Digital Input Channel IN02 On Alert"},
    };
    for (const Case &c : cases) {
        const QString w = QString::fromLatin1(c.words);
        // ASSERT ends the case before the null pointer would be dereferenced below.
        ASSERT_NE(c.page->messageEdit(c.slot), nullptr) << c.slot;
        EXPECT_EQ(c.page->messageEdit(c.slot)->accessibleName(), w + " Message");
        EXPECT_EQ(c.page->textBox(c.slot)->accessibleName(), w + " Text");
        EXPECT_EQ(c.page->setButton(c.slot)->accessibleName(), "Set " + w + " Message");
        EXPECT_EQ(c.page->readButton(c.slot)->accessibleName(), "Read " + w + " Message");
        // The set button carries no text, so its accessible name is the only name it has.
        EXPECT_TRUE(c.page->setButton(c.slot)->text().isEmpty()); // icon only
    }
    // Each page takes only its own slots.
    EXPECT_EQ(ad.messageEdit(15), nullptr);
    // Slot 14 is an AD slot (the AD14 label below), so the IN page has no edit for it.
    EXPECT_EQ(in.messageEdit(14), nullptr);

    // Every input of both pages is named, and all 30 AD rows are there.
    for (AlarmMessagePage *p : {&ad, &in})
        for (QWidget *x : p->findChildren<QWidget *>())
            if (qobject_cast<QLineEdit *>(x) || qobject_cast<QCheckBox *>(x) || qobject_cast<QPushButton *>(x))
                EXPECT_FALSE(x->accessibleName().isEmpty()) << x->objectName().toStdString();
    // findChildren also counts hidden widgets, so the IN count of 22 includes the hidden IN05 to
    // IN10 rows.
    EXPECT_EQ(ad.findChildren<QLineEdit *>().size(), 30);
    EXPECT_EQ(in.findChildren<QLineEdit *>().size(), 22);

    // IN05 ... IN10 are hidden with their labels; five rows remain.
    const QStringList inLabels = visibleLabels(&in);
    for (const char *row : {"IN00: Power Source Alert", "IN01: Digital Input", "IN04: Digital Input"})
        EXPECT_TRUE(inLabels.contains(row)) << row;
    EXPECT_FALSE(inLabels.contains("IN05: Digital Input"));
    EXPECT_FALSE(inLabels.contains("IN10: Digital Input"));
    // Slots of hidden rows: all four widgets of each row must be hidden, not just the label.
    for (int s : {20, 25, 46, 51}) {
        EXPECT_TRUE(in.messageEdit(s)->isHidden()) << s;
        EXPECT_TRUE(in.setButton(s)->isHidden()) << s;
        EXPECT_TRUE(in.textBox(s)->isHidden()) << s;
        EXPECT_TRUE(in.readButton(s)->isHidden()) << s;
    }
    // contains compares whole strings, so the trailing space in this label is part of what is
    // checked.
    EXPECT_TRUE(visibleLabels(&ad).contains("AD00: Humidity "));
    EXPECT_TRUE(visibleLabels(&ad).contains("AD14: Temperature_2"));
    for (AlarmMessagePage *p : {&ad, &in}) {
        const QStringList labels = visibleLabels(p);
        EXPECT_TRUE(labels.contains("Alarm Text Message will be uploaded when \"Text Message\" is enabled."));
        EXPECT_TRUE(labels.contains("Live Data will be uploaded as default when \"Text Message\" is disabled."));
        // Each page shows the "Message Content" header twice.
        EXPECT_EQ(labels.count("Message Content"), 2);
    }
    QStringList inGroups;
    for (QGroupBox *g : in.findChildren<QGroupBox *>())
        inGroups << g->title();
    EXPECT_TRUE(inGroups.contains("Alarm Message Setup"));
    EXPECT_TRUE(inGroups.contains("On Alert"));
    EXPECT_TRUE(inGroups.contains("Off Alert"));
}

TEST(AlarmPages, TypingTickingAndTheButtons)
{
    PageFixture f(ModelOrvelA);
    AlarmMessageModel adModel(f.session, AlarmPage::Ad);
    AlarmMessagePage ad(adModel);
    QLineEdit *edit = ad.messageEdit(1);
    // Typed key by key rather than set, so the page's key handling runs.
    type(edit, QStringLiteral("Analog 1 high"));
    ad.textBox(1)->setChecked(true);
    EXPECT_TRUE(ad.model().ticked(0 + 1, 0));
    ad.setButton(1)->click();
    // The setup command carries the ticked box as 1 and the text length: "Analog 1 high" has 13
    // characters, hence 13.
    EXPECT_EQ(f.line->written, QList<QByteArray>{"222222#SMSSET01:1,13,Analog 1 high#"});
    ad.readButton(1)->click();
    // A read uses the enquiry password and the two-digit slot number.
    EXPECT_EQ(f.line->written.value(1), "111111#SMS:01#");

    // The 61st byte: a notice, and the edit keeps the first 60.
    QLineEdit *low = ad.messageEdit(26);
    // Exactly 60 characters is still allowed, so no notice is shown yet.
    low->setText(QString(60, QLatin1Char('a')));
    EXPECT_TRUE(f.sink.shown.isEmpty());
    type(low, QStringLiteral("b"));
    EXPECT_EQ(f.sink.texts(), QStringList{"Message Content can't over 60 Number!"});
    EXPECT_EQ(low->text(), QString(60, QLatin1Char('a')));
    // A multi-byte character that would end past byte 60 is left out whole.
    low->setText(QString(59, QLatin1Char('a')) + QChar(0x00e9));
    EXPECT_EQ(low->text(), QString(59, QLatin1Char('a')));

    // A reply fills the edit and the box; Clear empties the edits only.
    f.session.serialRecord().commandCode = 19126;
    // The leading 1 ticks the box, and the page shows "ALRM!" as "ALARM!".
    f.session.replyRoutes().deliver(19126, "1,LOW ALRM!");
    EXPECT_EQ(low->text(), "LOW ALARM!");
    EXPECT_TRUE(ad.textBox(26)->isChecked());
    // Clearing empties the edits but leaves both boxes ticked.
    ad.model().clear();
    EXPECT_EQ(low->text(), "");
    EXPECT_EQ(edit->text(), "");
    EXPECT_TRUE(ad.textBox(26)->isChecked());
    EXPECT_TRUE(ad.textBox(1)->isChecked());
}

TEST(AlarmPages, MainWindowShowsBothPagesAndDeliversSlotReplies)
{
    // The window gets an empty phone book in a scratch directory. The inner block destroys the
    // window before the directory and the sink.
    QTemporaryDir dir;
    test::emptyPhoneBook(dir.path());
    test::RecordingSink sink;
    {
        MainWindow w(ModelOrvelA);
        ASSERT_NE(w.adAlarmMessagePage(), nullptr);
        ASSERT_NE(w.inAlarmMessagePage(), nullptr);
        // The tab widget is two parent levels above the page widget.
        QTabWidget *tabs = qobject_cast<QTabWidget *>(w.adAlarmMessagePage()->parentWidget()->parentWidget());
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->indexOf(w.adAlarmMessagePage()), 4);
        EXPECT_EQ(tabs->indexOf(w.inAlarmMessagePage()), 5);
        EXPECT_EQ(tabs->tabText(4), " AD Alarm Message ");
        EXPECT_EQ(tabs->tabText(5), " IN Alarm Message ");

        // A raw pointer is kept because ownership of the line moves to the session.
        auto line = std::make_unique<test::FakeLine>();
        test::FakeLine *raw = line.get();
        line->open();
        w.session().setSerialLine(std::move(line));
        // A read of slot 15 runs; its reply reaches the IN page, whose slot
        // it is, and the AD page stays empty.
        CommandRecord &r = w.session().serialRecord();
        // Marks a read of slot 15 as running, so the reply is routed to that slot.
        r.commandCode = 19115;
        r.inProgress = true;
        raw->reply("1,MAINS ALM!");
        EXPECT_EQ(w.inAlarmMessagePage()->messageEdit(15)->text(), "MAINS ALARM!");
        EXPECT_TRUE(w.inAlarmMessagePage()->textBox(15)->isChecked());
        for (QLineEdit *e : w.adAlarmMessagePage()->findChildren<QLineEdit *>())
            EXPECT_TRUE(e->text().isEmpty());
        // Handling the reply clears the in-progress flag.
        EXPECT_FALSE(r.inProgress);

        // Slot 41 gets the same words as they came ("ALM!" is mended on 15 only).
        r.commandCode = 19141;
        r.inProgress = true;
        raw->reply("1,MAINS ALM!");
        EXPECT_EQ(w.inAlarmMessagePage()->messageEdit(41)->text(), "MAINS ALM!");

        // A slot of the AD page.
        r.commandCode = 19105;
        r.inProgress = true;
        raw->reply("0,AD05 HIGH ALRM!");
        EXPECT_EQ(w.adAlarmMessagePage()->messageEdit(5)->text(), "AD05 HIGH ALARM!");
        // The leading 0 in this reply leaves the box unticked.
        EXPECT_FALSE(w.adAlarmMessagePage()->textBox(5)->isChecked());
    }
}
