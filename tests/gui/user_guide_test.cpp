// Help > User Guide (F1) and "?": the guide is found in the build tree and
// in an install, every page of the window has a section that exists in the
// built HTML, and the built-in viewer shows it where the desktop has no
// browser.

#include "gui/MainWindow.h"
#include "gui/help/GuideViewer.h"
#include "gui/help/UserGuide.h"
#include "gui/pages/DataRecordPage.h"
#include "gui/pages/EthernetSettingPage.h"
#include "gui/pages/PhoneBookPage.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kaspen;

namespace {

// Path of index.html in the guide directory the build writes into; KASPEN_BUILD_DIR is a
// compile-time string literal, so it is joined by literal concatenation.
QString builtIndex()
{
    return QDir(QStringLiteral(KASPEN_BUILD_DIR "/guide")).filePath(QStringLiteral("index.html"));
}

// Finds the Help action by its visible text and returns null when no QAction has exactly that
// text, so a changed label fails the ASSERT in the F1 test instead of crashing.
QAction *guideAction(MainWindow &w)
{
    for (QAction *a : w.findChildren<QAction *>()) {
        if (a->text() == QLatin1String("User Guide"))
            return a;
    }
    return nullptr;
}

} // namespace

TEST(UserGuide, FoundInTheBuildTreeAndInAnInstall)
{
    ASSERT_TRUE(QFile::exists(builtIndex())) << "the build makes the guide's HTML";
    // Given the build's binary directory, guide::indexPath is expected to return the canonical
    // path of the built index, so both sides are compared after symlinks and ".." are resolved.
    EXPECT_EQ(guide::indexPath(QStringLiteral(KASPEN_BIN_DIR)), QFileInfo(builtIndex()).canonicalFilePath());

    QTemporaryDir root;
    // A fake install layout, with usr/bin beside usr/share/doc/kaspen-setup/guide: indexPath,
    // given usr/bin, is expected to reach the index in the sibling share tree.
    QDir(root.path()).mkpath(QStringLiteral("usr/bin"));
    const QString installed = root.filePath(QStringLiteral("usr/share/doc/kaspen-setup/guide/index.html"));
    QDir().mkpath(QFileInfo(installed).path());
    QFile f(installed);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The page's content plays no part in these checks; only its location does.
    f.write("<html></html>");
    f.close();
    EXPECT_EQ(guide::indexPath(root.filePath(QStringLiteral("usr/bin"))), QFileInfo(installed).canonicalFilePath());
    // The topic "records.html#chart" is expected to split into a file that sits next to the index
    // and a URL fragment "chart", while an empty topic yields the index itself.
    QUrl chart = QUrl::fromLocalFile(QFileInfo(installed).path() + QStringLiteral("/records.html"));
    chart.setFragment(QStringLiteral("chart"));
    EXPECT_EQ(guide::urlOf(installed, QStringLiteral("records.html#chart")), chart);
    EXPECT_EQ(guide::urlOf(installed, QString()), QUrl::fromLocalFile(installed));
}

// Every page the window shows has its section, and the section is in the
// built guide (a renamed heading would break F1).
TEST(UserGuide, EveryPageOfTheWindowHasItsSectionInTheGuide)
{
    test::ScratchBooks books;
    test::RecordingSink sink;
    // Both models are checked, since the settings sheet is built per model and its tabs are
    // counted at run time.
    for (int model : {ModelOrvelA, ModelOrvelB}) {
        MainWindow w(model);
        QList<QWidget *> pages = {static_cast<QWidget *>(w.phoneBookPage()),
                                  static_cast<QWidget *>(w.ethernetSettingPage()), w.logView()};
        // Every tab of the settings sheet counts as a page, besides the three fixed ones above.
        for (int i = 0; i < w.settingsSheet()->count(); ++i)
            pages << w.settingsSheet()->widget(i);
        for (QWidget *page : pages) {
            const QString topic = guide::topicOf(page);
            ASSERT_FALSE(topic.isEmpty()) << page->metaObject()->className();
            // For "records.html#data-logs", section gives "records.html" as the file and
            // "data-logs" as the anchor; with no '#' the anchor is empty and only the file's
            // existence is checked.
            const QString file = topic.section(QLatin1Char('#'), 0, 0);
            const QString anchor = topic.section(QLatin1Char('#'), 1);
            QFile html(QDir(QStringLiteral(KASPEN_BUILD_DIR "/guide")).filePath(file));
            ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << qPrintable(topic);
            // The anchor must appear as an id attribute in the built HTML, which is what a renamed
            // heading would lose.
            if (!anchor.isEmpty())
                EXPECT_TRUE(html.readAll().contains("id=\"" + anchor.toLatin1() + "\"")) << qPrintable(topic);
        }
    }
    // A null widget yields an empty topic rather than failing.
    EXPECT_TRUE(guide::topicOf(nullptr).isEmpty());
}

TEST(UserGuide, F1OpensTheShownPagesSectionInTheBrowserOrTheViewer)
{
    test::ScratchBooks books;
    test::RecordingSink sink;
    MainWindow w(ModelOrvelA);
    w.show();
    QAction *action = guideAction(w);
    ASSERT_TRUE(action);
    // The shortcut is the standard HelpContents key, and on this platform it must read as F1.
    EXPECT_EQ(action->shortcut(), QKeySequence(QKeySequence::HelpContents));
    EXPECT_EQ(action->shortcut().toString(), QStringLiteral("F1"));
    // The "?" button sits in the top-right corner of the menu bar.
    auto *corner = qobject_cast<QToolButton *>(w.findChild<QMenuBar *>()->cornerWidget(Qt::TopRightCorner));
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->accessibleName(), QStringLiteral("Help on this page"));

    // A desktop with a browser: it gets the page's section.
    QList<QUrl> asked;
    w.userGuide()->setExecutableDir(QStringLiteral(KASPEN_BIN_DIR));
    // A stub browser records each URL and reports success through the callback, so no real browser
    // opens.
    w.userGuide()->setBrowser([&](const QUrl &url, std::function<void(bool)> done) {
        asked << url;
        done(true);
    });
    w.settingsSheet()->setCurrentWidget(w.dataRecordPage());
    action->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.last().toLocalFile().endsWith(QLatin1String("/guide/records.html")))
        << qPrintable(asked.last().toString());
    // When the browser succeeds, the built-in viewer is never created.
    EXPECT_EQ(w.userGuide()->viewer(), nullptr);
    w.selectTopTab(2); // Data Logs
    // The corner button follows the same shown page as F1, here giving the data-logs fragment.
    corner->click();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.last().fragment(), QStringLiteral("data-logs"));

    // None: the built-in viewer, at the section.
    w.userGuide()->setBrowser([&](const QUrl &url, std::function<void(bool)> done) {
        asked << url;
        // When the browser reports failure, the user guide falls back to its own viewer.
        done(false);
    });
    w.selectTopTab(1);
    w.settingsSheet()->setCurrentIndex(1); // Analog Channel
    action->trigger();
    GuideViewer *viewer = w.userGuide()->viewer();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->browser()->source().fragment(), QStringLiteral("analog-channel"));
    // The viewer shows the text of the built guide, checked here by a phrase from that page.
    EXPECT_TRUE(viewer->browser()->toPlainText().contains(QStringLiteral("Read and change settings")));
    // Falling back to the viewer raises no message through the sink.
    EXPECT_TRUE(sink.shown.isEmpty());

    // No guide anywhere: said, with where it was looked for.
    QTemporaryDir nowhere;
    // An empty temporary directory has neither the build layout nor the install layout, so the
    // trigger must report through the sink instead.
    w.userGuide()->setExecutableDir(nowhere.path());
    action->trigger();
    ASSERT_FALSE(sink.shown.isEmpty());
    EXPECT_TRUE(sink.last().startsWith(QStringLiteral("The user guide is not installed"))) << qPrintable(sink.last());
}
