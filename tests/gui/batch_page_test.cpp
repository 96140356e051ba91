// The Batch Setup page's window, offscreen: columns, widths, colours, menus,
// buttons following the link and the run.

#include "gui/pages/BatchSetupPage.h"
#include "support/BatchFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::BatchFixture;

namespace {

// Adds a page model and page to the batch fixture. The base's session exists before pageModel, and
// pageModel before page. A zero result delay keeps results from waiting. The window is sized and
// shown so header section sizes are real.
struct PageFixture : BatchFixture {
    PageFixture() : pageModel(session), page(pageModel)
    {
        page.model().setResultDelayMs(0);
        page.resize(900, 500);
        page.show();
    }
    // Replaces the session's batch table, then lists it onto the page; band is passed through to
    // listTable.
    void listOnPage(const std::vector<std::pair<int, QByteArray>> &entries, bool band = false)
    {
        session.batchTable().replaceAll(entries);
        page.model().listTable(band);
    }
    BatchSetupModel pageModel;
    BatchSetupPage page;
};

// n entries with codes from 20001 and four-digit commands; for example, i = 7 gives 20008 and
// "222222#TD1:0007#".
std::vector<std::pair<int, QByteArray>> rows(int n)
{
    std::vector<std::pair<int, QByteArray>> e;
    for (int i = 0; i < n; ++i)
        e.emplace_back(20001 + i, "222222#TD1:" + QByteArray::number(i).rightJustified(4, '0') + "#");
    return e;
}

TEST(BatchSetupPage, ColumnsHiddenColumnsAndStatusWidth)
{
    PageFixture f;
    f.listOnPage(rows(31));
    QTableView *v = f.page.listView();
    // Columns 2 and 3 stay hidden whatever the row count.
    EXPECT_TRUE(v->isColumnHidden(2));
    EXPECT_TRUE(v->isColumnHidden(3));
    EXPECT_EQ(v->horizontalHeader()->sectionSize(0), 100);
    EXPECT_EQ(v->horizontalHeader()->sectionSize(1), 200);
    EXPECT_EQ(v->horizontalHeader()->sectionSize(4), 240);
    // Going from 31 to 32 rows narrows column 1 from 200 to 185; emptying the list restores 200.
    f.listOnPage(rows(32));
    EXPECT_EQ(v->horizontalHeader()->sectionSize(1), 185);
    f.page.bufferClearButton()->click();
    EXPECT_EQ(v->model()->rowCount(), 0);
    EXPECT_EQ(v->horizontalHeader()->sectionSize(1), 200);
}

TEST(BatchSetupPage, RowAndStatusColours)
{
    PageFixture f;
    f.listOnPage(rows(3));
    f.page.model().list().setStatus(0, QStringLiteral("Command Success"));
    f.page.model().list().setStatus(1, QStringLiteral("Command Time Out"));
    f.page.model().list().setStatus(2, QStringLiteral("Password Error"));
    QAbstractItemModel *m = f.page.listView()->model();
    // Row backgrounds are read from column 0.
    auto bg = [&](int r) { return m->data(m->index(r, 0), Qt::BackgroundRole).value<QBrush>().color(); };
    auto fg = [&](int r, int c) { return m->data(m->index(r, c), Qt::ForegroundRole).value<QBrush>().color(); };
    // Rows alternate between white and this grey.
    EXPECT_EQ(bg(0), QColor(255, 255, 255));
    EXPECT_EQ(bg(1), QColor(230, 235, 235));
    // Status text colour follows the status: green for success, blue for time-out, red for a
    // password error.
    EXPECT_EQ(fg(0, 1), QColor(0, 128, 0));
    EXPECT_EQ(fg(1, 1), QColor(0, 0, 255));
    EXPECT_EQ(fg(2, 1), QColor(255, 0, 0));
    // The hidden column's text takes the row's background colour.
    EXPECT_EQ(fg(1, 2), QColor(230, 235, 235)); // hidden column in the row's colour
    EXPECT_EQ(fg(0, 4), QColor(0, 0, 0));
}

TEST(BatchSetupPage, MenusAndAccessibleNames)
{
    PageFixture f;
    QMenu *file = f.page.buildFileMenu();
    QStringList texts;
    for (QAction *a : file->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The model's default file is offered by its name.
    EXPECT_EQ(texts, QStringList({"Open Configure File", "Open Default File ORVEL-A.cfg", "-", "Save Configure File"}));
    EXPECT_EQ(f.page.buildListMenu()->actions().first()->text(), "Delete");
    // Every button and the check box must carry an accessible name.
    for (QWidget *w : {static_cast<QWidget *>(f.page.fileButton()), static_cast<QWidget *>(f.page.selectAllButton()),
                       static_cast<QWidget *>(f.page.deselectAllButton()), static_cast<QWidget *>(f.page.bufferClearButton()),
                       static_cast<QWidget *>(f.page.batchSetupButton()), static_cast<QWidget *>(f.page.autoStationIdBox())})
        EXPECT_FALSE(w->accessibleName().isEmpty());
    EXPECT_EQ(f.page.batchSetupButton()->accessibleName(), "Batch Setup");
    EXPECT_EQ(f.page.autoStationIdBox()->text(), "Auto Station ID");
}

TEST(BatchSetupPage, DeleteTakesTheSelectedRows)
{
    PageFixture f;
    f.listOnPage(rows(4));
    QTableView *v = f.page.listView();
    // Selects rows 1 and 3 of the four.
    v->selectionModel()->select(v->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    v->selectionModel()->select(v->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Deleting rows takes them from the page list only; the session's batch table keeps all four.
    f.page.runMenuCommand(BatchSetupPage::DeleteRows);
    ASSERT_EQ(v->model()->rowCount(), 2);
    // The remaining rows keep the numbers they were listed with; they are not renumbered.
    EXPECT_EQ(f.page.model().list().row(0).number, "01");
    EXPECT_EQ(f.page.model().list().row(1).number, "03");
    EXPECT_EQ(f.session.batchTable().size(), 4);
}

TEST(BatchSetupPage, ButtonsFollowTheLinkAndTheRun)
{
    PageFixture f;
    f.listOnPage(rows(2));
    // A GSM modem link empties the list and disables every button but buffer clear.
    f.page.model().linkChanged(LinkGsmModem);
    EXPECT_EQ(f.page.listView()->model()->rowCount(), 0);
    for (QPushButton *b : {f.page.batchSetupButton(), f.page.fileButton(), f.page.selectAllButton(), f.page.deselectAllButton()})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(f.page.bufferClearButton()->isEnabled());
    f.page.model().linkChanged(LinkRs232);
    EXPECT_TRUE(f.page.batchSetupButton()->isEnabled());

    // With no result ever arriving, the run stays in progress.
    f.timing = [] { return kaspen::test::ResultTiming::Never; };
    f.listOnPage(rows(2));
    f.page.autoStationIdBox()->setChecked(true);
    EXPECT_TRUE(f.page.model().autoStationId());
    f.page.batchSetupButton()->click();
    EXPECT_TRUE(f.page.model().running());
    // Processes events for up to 5 s until the button turns off, so the loop cannot hang the test.
    QDeadlineTimer guard(5000);
    while (f.page.batchSetupButton()->isEnabled() && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(f.page.batchSetupButton()->isEnabled()); // after the 500 ms tick
    EXPECT_FALSE(f.page.bufferClearButton()->isEnabled());
}

} // namespace

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(BatchSetupPage, FileMenuSavesAndOpensThroughTheChooser)
{
    PageFixture f;
    QTemporaryDir dir;
    // The path without an extension is returned for save; open returns it with ".cfg".
    const QString path = dir.filePath("page"); // ".cfg" is appended
    QList<bool> asked;
    // Records each call's save flag, so the test can see which dialogs were asked for and in what
    // order.
    f.page.setFileChooser([&](bool save) {
        asked << save;
        return save ? path : path + ".cfg";
    });
    // Nothing listed: Save asks for no file and says what to do instead.
    f.page.runMenuCommand(BatchSetupPage::SaveConfigureFile);
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_EQ(f.sink.shown.size(), 1);
    EXPECT_TRUE(f.sink.last().startsWith("The list is empty: there is nothing to save.")) << f.sink.last().toStdString();
    f.sink.clear();
    f.listOnPage({{11002, "222222#ST:000041#"}, {11005, "222222#SA:1#"}});
    f.page.runMenuCommand(BatchSetupPage::SaveConfigureFile);
    ASSERT_TRUE(QFile::exists(path + ".cfg"));
    // Both the session table and the page list are emptied, so the rows below can only have come
    // from the file.
    f.session.batchTable().clear();
    f.page.bufferClearButton()->click();
    f.page.runMenuCommand(BatchSetupPage::OpenConfigureFile);
    EXPECT_EQ(asked, (QList<bool>{true, false}));
    ASSERT_EQ(f.page.listView()->model()->rowCount(), 2);
    // Opened rows come in unchecked.
    EXPECT_EQ(f.page.listView()->model()->data(f.page.listView()->model()->index(0, 0), Qt::CheckStateRole).toInt(),
              int(Qt::Unchecked));
    EXPECT_EQ(f.session.batchTable().size(), 2);
    EXPECT_TRUE(f.sink.shown.isEmpty());
    // The opened file is named above the list.
    EXPECT_EQ(f.page.sourceLabel()->text(), "File: page.cfg");
    EXPECT_FALSE(f.page.sourceLabel()->isHidden());
}

TEST(BatchSetupPage, TheLastRunsSummaryStaysBelowTheList)
{
    // This case drives BatchFixture's own model rather than the page fixture's.
    BatchFixture f;
    BatchSetupPage page(f.model());
    page.show();
    f.list(rows(3));
    // The label names the source of the rows; with no file opened, it says so.
    EXPECT_EQ(page.sourceLabel()->text(), "Settings recorded while the program runs (no file)");
    EXPECT_TRUE(page.summaryLabel()->isHidden());
    ASSERT_TRUE(f.model().startBatchRun());
    // The summary is read only after the run has gone idle.
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(page.summaryLabel()->text(), "Last run: 3 rows: 3 succeeded");
    EXPECT_FALSE(page.summaryLabel()->isHidden());
}

} // namespace
