// kaspen-screenshots: takes every picture of the user guide (docs/guide/
// images/) from the program's own windows, driven through the demo logger
// and the demo module as the guide's tasks describe them. Run by
// ./scripts/screenshots on a virtual screen; not installed.
//
//   kaspen-screenshots --out DIR [--data DIR]   take every picture
//   kaspen-screenshots --list                   the names of the pictures

#include "Shooter.h"

#include "base/Clock.h"
#include "base/MessageSink.h"
#include "gui/MainWindow.h"
#include "gui/ModelSelectDialog.h"
#include "gui/common/Accessibility.h"
#include "gui/common/QtMessageSink.h"
#include "gui/help/UserGuide.h"
#include "gui/pages/BatchSetupPage.h"
#include "gui/pages/AlarmMessagePage.h"
#include "gui/pages/DataRecordPage.h"
#include "pages/PageSet.h"
#include "pages/batch/BatchSetupModel.h"
#include "pages/batch/CompareRun.h"
#include "pages/datarecord/DataRecordModel.h"
#include "records/PhoneBook.h"
#include "session/CommandExchange.h"
#include "session/EthernetModules.h"
#include "session/MainModel.h"
#include "session/ModelCode.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace kaspen;
using shots::Failure;
using shots::Shooter;

namespace {

// Every picture, in the order the tour takes them, and what it shows.
const char *const kPictures[][2] = {
    {"model-selection.png", "Model Selection at start"},
    {"port-list.png", "the Port list with the demo logger"},
    {"demo-add-question.png", "the offer to add the demo logger to the phone book"},
    {"rs232-connected.png", "connected over RS232, the logger verified"},
    {"file-menu.png", "the window's File menu: Back up, Restore, Commissioning Report"},
    {"device-setup.png", "the Device Setup page after #1"},
    {"analog-channel.png", "the Analog Channel page after #2"},
    {"digital-channel.png", "the Digital/Pulse Channel page after #2"},
    {"relay-output.png", "the Relay Output page after #3"},
    {"alarm-messages.png", "the AD Alarm Message page"},
    {"records-query.png", "the Data Record page after a query"},
    {"download-progress.png", "a download under way"},
    {"records-chart.png", "the downloaded day as a chart"},
    {"batch-file-menu.png", "the Batch Setup page's File menu"},
    {"batch-setup.png", "a configuration file opened on the Batch Setup page"},
    {"compare.png", "Compare with Logger, row by row"},
    {"init-question.png", "the question before Init"},
    {"batch-run.png", "the Init run with every row's result"},
    {"data-logs.png", "the Data Logs"},
    {"phone-book.png", "the Phone Book page"},
    {"gsm-modem.png", "connected over the GSM modem with the SMS state"},
    {"guide-viewer.png", "the user guide in the built-in viewer"},
    {"ethernet-auto-scan.png", "Auto Scan has found the demo module"},
    {"ethernet-phone-book.png", "the module's phone book entry completed"},
    {"ethernet-network-page.png", "the Network page with the module's settings"},
    {"ethernet-connected.png", "connected over Ethernet"},
};

class Tour {
public:
    // Holds the Shooter, the data directory and the message sink. Members are built in declaration
    // order, so m_scope installs m_sink only after m_sink exists, and it removes it again before
    // m_sink is destroyed.
    Tour(const QString &out, const QString &data) : m_shooter(out), m_data(data) {}

    // The order holds: modelSelection, then the ORVEL-A window over serial links, then the ORVEL-B
    // window over Ethernet. Any step that fails throws Failure and ends the run. The last
    // checkExpectations catches a box or menu that was expected but never came.
    void run()
    {
        modelSelection();
        orvelA();
        orvelB();
        m_shooter.checkExpectations();
    }
    QStringList written() const { return m_shooter.written(); }

private:
    // A command from the window: waits for its exchange to end with
    // "Command Success".
    void command(MainWindow &w, const std::function<void()> &start, const QString &what, int waitMs = 20000)
    {
        // finished counts the exchange's ends and status keeps the text of the last one. The
        // connection is made before start() runs, so an end signalled during start is not missed.
        // The wait needs at least one end and no exchange running.
        int finished = 0;
        QString status;
        auto c = QObject::connect(&w.model().exchange(), &CommandExchange::finished,
                                  [&](int, int, const QString &text) {
                                      ++finished;
                                      status = text;
                                  });
        start();
        m_shooter.waitUntil([&] { return finished > 0 && !w.model().exchange().running(); }, waitMs, what);
        QObject::disconnect(c);
        // The text is trimmed before comparing, so " Command Success " passes. Any other text,
        // such as a timeout message, throws Failure naming the step and the text.
        if (status.trimmed() != QLatin1String("Command Success"))
            throw Failure(QStringLiteral("%1 ended with \"%2\"").arg(what, status).toStdString());
        // Gives the window time to show what the command read back before the caller switches tab
        // or shoots.
        m_shooter.settle(300);
    }

    // The dialog lives on the stack and is given 500 ms to be drawn before its picture. reject()
    // then closes it without choosing a model.
    void modelSelection()
    {
        ModelSelectDialog select;
        select.show();
        m_shooter.settle(500);
        m_shooter.shoot(&select, QStringLiteral("model-selection.png"));
        select.reject();
    }

    // The window is moved to the screen's top-left corner and given 600 ms to lay out before the
    // first find. The caller owns it, so it closes when the returned pointer goes out of scope at
    // the end of orvelA or orvelB.
    std::unique_ptr<MainWindow> openWindow(int model)
    {
        auto w = std::make_unique<MainWindow>(model);
        m_sink.setParent(w.get());
        w->show();
        w->move(0, 0);
        m_shooter.settle(600);
        return w;
    }

    // Connects over link (a radio button caption) through the simulated port. offered is true only
    // on the first connection: main clears the phone books, so only then is the add question
    // asked, and it is answered Yes.
    void serialConnect(MainWindow &w, const QString &link, bool offered)
    {
        m_shooter.find<QRadioButton>(link)->setChecked(true);
        m_shooter.settle(200);
        m_shooter.choose(QStringLiteral("Port:"), QStringLiteral("Demo logger (simulated)"));
        if (offered)
            m_shooter.expectBox(QStringLiteral("not in the phone"), QStringLiteral("Yes"),
                                QStringLiteral("demo-add-question.png"));
        m_shooter.press(QStringLiteral("Connect"));
        // Fails here if the add question was expected but never came.
        m_shooter.checkExpectations();
        // find waits up to its default 5000 ms for the Disconnect button, which is taken as the
        // sign that the connection is made.
        m_shooter.find<QPushButton>(QStringLiteral("Disconnect"));
        // Choosing connection 000001 starts a status query, which is waited on as a command for up
        // to 60 s.
        command(
            w, [&] { m_shooter.choose(QStringLiteral("Connection"), QStringLiteral("000001")); },
            QStringLiteral("the status query of 000001"), 60000);
    }

    void orvelA()
    {
        auto window = openWindow(ModelOrvelA);
        MainWindow &w = *window;
        // The port list open, as a newcomer sees it.
        m_shooter.find<QRadioButton>(QStringLiteral("RS232"))->setChecked(true);
        QComboBox *ports = m_shooter.find<QComboBox>(QStringLiteral("Port:"));
        // The open drop-down is given 500 ms to be drawn. Since the picture is taken from the
        // screen, the drop-down is in it. It is closed again before connecting.
        ports->showPopup();
        m_shooter.settle(500);
        m_shooter.shoot(&w, QStringLiteral("port-list.png"));
        ports->hidePopup();

        serialConnect(w, QStringLiteral("RS232"), true);
        m_shooter.shoot(&w, QStringLiteral("rs232-connected.png"));

        // The window's File menu, opened as a click on it opens it.
        m_shooter.expectMenu(QStringLiteral("file-menu.png"), QString());
        // Making the bar's first action active opens that menu as a click would. The expectation
        // has no entry to choose, so after its picture the menu is closed, and checkExpectations
        // makes sure it came.
        auto *bar = w.findChild<QMenuBar *>();
        bar->setActiveAction(bar->actions().first());
        m_shooter.checkExpectations();

        // The button's caption serves both for pressing it and for naming the step in a Failure.
        const auto read = [&](const char *button) {
            command(w, [&] { m_shooter.press(QString::fromLatin1(button)); }, QString::fromLatin1(button));
        };
        // Each read (#1, #2, #3) comes before the pictures of the pages it fills. #2 serves both
        // channel pages.
        read("#1");
        m_shooter.showTab(QStringLiteral("Device Setup"));
        m_shooter.shoot(&w, QStringLiteral("device-setup.png"));
        read("#2");
        m_shooter.showTab(QStringLiteral("Analog Channel"));
        m_shooter.shoot(&w, QStringLiteral("analog-channel.png"));
        m_shooter.showTab(QStringLiteral("Digital/Pulse Channel"));
        m_shooter.shoot(&w, QStringLiteral("digital-channel.png"));
        read("#3");
        m_shooter.showTab(QStringLiteral("Relay Output"));
        m_shooter.shoot(&w, QStringLiteral("relay-output.png"));
        m_shooter.showTab(QStringLiteral("AD Alarm Message"));
        // Two texts read back: the humidity's and sensor 1's high alarms.
        for (const char *slot : {"read00", "read13"}) {
            // The read buttons are found by object name on the alarm page, not by caption. A
            // missing one throws Failure.
            QWidget *read = w.adAlarmMessagePage()->findChild<QPushButton *>(QString::fromLatin1(slot));
            if (!read)
                throw Failure(std::string("no alarm message button ") + slot);
            // The lambda captures the button pointer by value, since the loop's variable changes
            // on each pass.
            command(w, [read] { static_cast<QPushButton *>(read)->click(); }, QString::fromLatin1(slot));
        }
        // The page is chosen again after the reads, so the picture shows it whatever the reads
        // switched to.
        m_shooter.showTab(QStringLiteral("AD Alarm Message"));
        m_shooter.shoot(&w, QStringLiteral("alarm-messages.png"));

        // Both runs need the RS232 connection made above, and they leave it open for the pages
        // that follow.
        records(w);
        batch(w);

        m_shooter.showTab(QStringLiteral("Data Logs"));
        m_shooter.shoot(&w, QStringLiteral("data-logs.png"));
        m_shooter.showTab(QStringLiteral("Phone Book"));
        m_shooter.shoot(&w, QStringLiteral("phone-book.png"));
        m_shooter.showTab(QStringLiteral("ORVEL-A"));

        m_shooter.press(QStringLiteral("Disconnect"));
        // Waiting for Connect to come back makes sure the link has dropped before the GSM modem is
        // chosen. No add question is offered this time, because the logger's entry was added on
        // the first connection.
        m_shooter.find<QPushButton>(QStringLiteral("Connect"));
        serialConnect(w, QStringLiteral("GSM Modem"), false);
        command(w, [&] { m_shooter.press(QStringLiteral("#1")); }, QStringLiteral("#1 over the GSM modem"), 60000);
        m_shooter.showTab(QStringLiteral("Device Setup"));
        m_shooter.shoot(&w, QStringLiteral("gsm-modem.png"));
        m_shooter.press(QStringLiteral("Disconnect"));

        guideViewer(w);
    }

    void records(MainWindow &w)
    {
        // The day queried is yesterday by the program's own clock. Asking for 24 records from 0:00
        // gives the query picture its rows.
        m_shooter.showTab(QStringLiteral("Data Record"));
        DataRecordPage &page = *w.dataRecordPage();
        const QDate day = kaspen::clock().now().date().addDays(-1);
        page.queryDate()->setDate(day);
        m_shooter.choose(QStringLiteral("Hour:"), QStringLiteral("0"));
        m_shooter.choose(QStringLiteral("Minute:"), QStringLiteral("0"));
        m_shooter.choose(QStringLiteral("Number of Records:"), QStringLiteral("24"));
        command(w, [&] { m_shooter.press(QStringLiteral("Query")); }, QStringLiteral("Query"));
        m_shooter.shoot(&w, QStringLiteral("records-query.png"));

        // A one-day download at 20 records per request. The save chooser returns a fixed file
        // under the data directory, so no file dialog opens. The completion box is answered OK
        // without a picture.
        page.startDate()->setDate(day);
        page.endDate()->setDate(day);
        QComboBox *perRequest = m_shooter.find<QComboBox>(QStringLiteral("Records per request:"));
        perRequest->setCurrentIndex(perRequest->findText(QStringLiteral("20")));
        const QString file = QDir(m_data).filePath(QStringLiteral("download.txt"));
        page.setSaveChooser([file](const QString &) { return file; });
        m_shooter.expectBox(QStringLiteral("Download completed!"), QStringLiteral("OK"));
        m_shooter.press(QStringLiteral("Retrieve"));
        // Waiting for 20 received records, one request's worth, means the progress window shows
        // real progress. Its frame is passed as extra, so the picture includes it.
        m_shooter.waitUntil([&] { return page.statusWindow() && page.model().received() >= 20; }, 30000,
                            QStringLiteral("the first records of the download"));
        m_shooter.settle(300);
        // The download may end during the 300 ms settle and close its status window, which would
        // leave nothing to photograph.
        if (!page.statusWindow())
            throw Failure("the download ended before its picture");
        m_shooter.shoot(&w, QStringLiteral("download-progress.png"), page.statusWindow()->frameGeometry());
        m_shooter.waitUntil([&] { return !page.model().downloadActive(); }, 60000, QStringLiteral("the download"));
        m_shooter.checkExpectations();
        if (page.model().lastOutcome() != DataRecordModel::Outcome::Completed)
            throw Failure("the download did not complete");
        // Index 1 of the views is taken as the chart, and index 0 is restored for later visits to
        // the page.
        page.views()->setCurrentIndex(1);
        m_shooter.settle(400);
        m_shooter.shoot(&w, QStringLiteral("records-chart.png"));
        page.views()->setCurrentIndex(0);
    }

    void batch(MainWindow &w)
    {
        // The file chooser answers without a dialog. Saving goes to site.cfg in the data
        // directory, and opening takes ORVEL-A.cfg next to the executable.
        m_shooter.showTab(QStringLiteral("Batch Setup"));
        const QString defaults = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ORVEL-A.cfg"));
        const QString saved = QDir(m_data).filePath(QStringLiteral("site.cfg"));
        w.batchSetupPage()->setFileChooser([=](bool save) { return save ? saved : defaults; });
        // The File menu is photographed, then its entry Open Configure File is chosen. The list
        // gets up to 5 s to fill with the file's rows.
        m_shooter.expectMenu(QStringLiteral("batch-file-menu.png"), QStringLiteral("Open Configure File"));
        m_shooter.press(QStringLiteral("File"));
        m_shooter.checkExpectations();
        m_shooter.waitUntil([&] { return w.pages().batchSetup().list().rowCount() > 0; }, 5000,
                            QStringLiteral("the rows of ORVEL-A.cfg"));
        m_shooter.settle(300);
        m_shooter.shoot(&w, QStringLiteral("batch-setup.png"));

        // The comparison takes two waits: first for it to start, then up to 90 s for it to stop.
        // Without the first, the second could pass at once, before the comparison began.
        CompareRun &compare = w.pages().compareRun();
        // It ends by saying how many rows differ.
        m_shooter.expectBox(QStringLiteral("the logger"), QStringLiteral("OK"));
        m_shooter.press(QStringLiteral("Compare with Logger"));
        m_shooter.waitUntil([&] { return compare.running(); }, 5000, QStringLiteral("Compare with Logger to start"));
        m_shooter.waitUntil([&] { return !compare.running(); }, 90000, QStringLiteral("Compare with Logger"));
        m_shooter.checkExpectations();
        m_shooter.showTab(QStringLiteral("Batch Setup")); // the reads showed their pages
        m_shooter.settle(300);
        m_shooter.shoot(&w, QStringLiteral("compare.png"));

        // The runEnded connection is made before Init is pressed, so the end cannot be missed. The
        // confirmation question is photographed and answered Yes, and the run gets up to 180 s.
        BatchSetupModel &runs = w.pages().batchSetup();
        bool ended = false;
        auto c = QObject::connect(&runs, &BatchSetupModel::runEnded, [&] { ended = true; });
        m_shooter.expectBox(QStringLiteral("Please confirm to initialize"), QStringLiteral("Yes"),
                            QStringLiteral("init-question.png"));
        m_shooter.press(QStringLiteral("Init"));
        m_shooter.checkExpectations();
        m_shooter.waitUntil([&] { return ended; }, 180000, QStringLiteral("the Init run"));
        QObject::disconnect(c);
        m_shooter.settle(400);
        m_shooter.shoot(&w, QStringLiteral("batch-run.png"));
    }

    // The tour returns to the ORVEL-A tab, then shows Data Record before opening the guide.
    void guideViewer(MainWindow &w)
    {
        m_shooter.showTab(QStringLiteral("ORVEL-A"));
        m_shooter.showTab(QStringLiteral("Data Record"));
        // As on a desktop without a browser: the built-in viewer.
        w.userGuide()->setBrowser([](const QUrl &, std::function<void(bool)> done) { done(false); });
        // The action is found by its exact text. If several match, the last one found wins.
        QAction *guide = nullptr;
        for (QAction *a : w.findChildren<QAction *>()) {
            if (a->text() == QLatin1String("User Guide"))
                guide = a;
        }
        if (!guide)
            throw Failure("no Help > User Guide");
        guide->trigger();
        // The viewer may be created only on demand, so the wait checks that it exists before
        // asking whether it is visible.
        m_shooter.waitUntil([&] { return w.userGuide()->viewer() && w.userGuide()->viewer()->isVisible(); }, 5000,
                            QStringLiteral("the user guide viewer"));
        GuideViewer *viewer = w.userGuide()->viewer();
        // A fixed size and position keep the picture the same from run to run.
        viewer->resize(900, 640);
        viewer->move(60, 40);
        m_shooter.settle(600);
        m_shooter.shoot(viewer, QStringLiteral("guide-viewer.png"));
        viewer->close();
    }

    // found stays -1 until a scan finishes, then holds the number of modules found. Finding none
    // throws Failure after the picture wait.
    void orvelB()
    {
        auto window = openWindow(ModelOrvelB);
        MainWindow &w = *window;
        int found = -1;
        auto c = QObject::connect(&w.model().ethernetModules(), &EthernetModules::scanFinished,
                                  [&](int n) { found = n; });
        m_shooter.press(QStringLiteral("Auto Scan"));
        m_shooter.waitUntil([&] { return found >= 0; }, 30000, QStringLiteral("Auto Scan"));
        QObject::disconnect(c);
        if (found < 1)
            throw Failure("Auto Scan found no module");
        m_shooter.settle(500);
        m_shooter.shoot(&w, QStringLiteral("ethernet-auto-scan.png"));

        // The found module's entry gets its logger's number and passwords.
        m_shooter.showTab(QStringLiteral("Phone Book"));
        auto *book = m_shooter.find<QTableWidget>(QStringLiteral("Ethernet Phone Book"));
        // The search repeats inside the wait because the table may fill after the tab is shown. It
        // keeps the last row whose first column is 000001.
        int row = -1;
        m_shooter.waitUntil(
            [&] {
                for (int r = 0; r < book->rowCount(); ++r) {
                    if (book->item(r, 0) && book->item(r, 0)->text() == QLatin1String("000001"))
                        row = r;
                }
                return row >= 0;
            },
            5000, QStringLiteral("the module's row"));
        book->selectRow(row);
        m_shooter.settle(200);
        // The text is set directly rather than typed key by key, so no key handling of the fields
        // is exercised.
        const auto type = [&](const char *field, const char *text) {
            m_shooter.find<QLineEdit>(QString::fromLatin1(field))->setText(QString::fromLatin1(text));
        };
        type("Phone Number", "0123456789");
        type("Enquiry Password", "111111");
        type("Setup Password", "222222");
        m_shooter.settle(200);
        m_shooter.shoot(&w, QStringLiteral("ethernet-phone-book.png"));
        // Edit is pressed after the picture, so the picture shows the typed values in their
        // fields.
        m_shooter.press(QStringLiteral("Edit"));
        m_shooter.settle(300);

        // Choosing the module's connection ID makes the Network page fill in. The IP address field
        // turning non-empty, within 15 s, is taken as the sign that the settings have arrived.
        m_shooter.choose(QStringLiteral("Connection ID"), QStringLiteral("000001"));
        m_shooter.showTab(QStringLiteral("Network"));
        auto *ip = m_shooter.find<QLineEdit>(QStringLiteral("Device Ethernet Properties Device IP Address"));
        m_shooter.waitUntil([&] { return !ip->text().isEmpty(); }, 15000, QStringLiteral("the module's settings"));
        m_shooter.settle(400);
        m_shooter.shoot(&w, QStringLiteral("ethernet-network-page.png"));

        m_shooter.showTab(QStringLiteral("ORVEL-B"));
        // The Ethernet connection is waited on as a command for up to 30 s. The Disconnect button
        // appearing confirms it before #1 is read over it.
        command(w, [&] { m_shooter.press(QStringLiteral("Ethernet Connect")); }, QStringLiteral("Ethernet Connect"),
                30000);
        m_shooter.find<QPushButton>(QStringLiteral("Ethernet Disconnect"));
        command(w, [&] { m_shooter.press(QStringLiteral("#1")); }, QStringLiteral("#1 over Ethernet"));
        m_shooter.showTab(QStringLiteral("Device Setup"));
        m_shooter.shoot(&w, QStringLiteral("ethernet-connected.png"));
        m_shooter.press(QStringLiteral("Ethernet Disconnect"));
        m_shooter.settle(300);
    }

    Shooter m_shooter;
    QString m_data;
    ui::QtMessageSink m_sink;
    // Installs the sink for as long as the Tour lives and clears it on destruction, so nothing is
    // left pointing at the destroyed member.
    struct SinkScope {
        explicit SinkScope(MessageSink *s) { setMessageSink(s); }
        ~SinkScope() { setMessageSink(nullptr); }
    } m_scope{&m_sink};
};

} // namespace

// Exit codes: 0 when every picture is taken, 1 on a Failure or a missing picture, 65 when --out is
// absent.
int main(int argc, char **argv)
{
    // The names need no window system.
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto &picture : kPictures)
            std::printf("%s\n", picture[0]);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kaspen-setup"));
    QCommandLineParser p;
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Where the pictures go."), QStringLiteral("DIR"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Phone books and files of the tour."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("Print the names of the pictures."));
    p.addOptions({out, data, list});
    p.addHelpOption();
    p.process(app);
    if (!p.isSet(out)) {
        std::fprintf(stderr, "kaspen-screenshots: --out DIR is needed\n");
        return 65;
    }
    // The tour's phone books and files are its own.
    const QString dataDir = p.isSet(data) ? p.value(data) : QDir(p.value(out)).filePath(QStringLiteral(".tour"));
    // The phone book files are removed, so each run starts with an empty book. That is why the
    // first serial connection is offered the add question.
    QDir().mkpath(dataDir);
    PhoneBook::setDataDirectory(dataDir);
    QFile::remove(QDir(dataDir).filePath(QStringLiteral("addressbook.xml")));
    QFile::remove(QDir(dataDir).filePath(QStringLiteral("addressbookEx.xml")));
    // Accessibility is installed before any window is built, so finds by accessible name can
    // succeed.
    ui::installAccessibility();

    QElapsedTimer t;
    t.start();
    Tour tour(p.value(out), dataDir);
    try {
        tour.run();
    } catch (const Failure &f) {
        std::fprintf(stderr, "kaspen-screenshots: %s\n", f.what());
        return 1;
    }
    // Every name in kPictures must have been written. For example, if batch-run.png is absent from
    // written(), it is listed and the run exits 1 even though no step failed.
    QStringList missing;
    for (const auto &picture : kPictures) {
        if (!tour.written().contains(QString::fromLatin1(picture[0])))
            missing << QString::fromLatin1(picture[0]);
    }
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "kaspen-screenshots: not taken: %s\n", qPrintable(missing.join(QLatin1String(", "))));
        return 1;
    }
    std::fprintf(stderr, "kaspen-screenshots: %d pictures in %.1f s\n", int(tour.written().size()), t.elapsed() / 1000.0);
    return 0;
}
