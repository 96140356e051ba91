/*
 * Drives the Data Record page, alone and inside MainWindow, through the paths a user takes. A
 * query fills the list and the chart. A download shows a progress window and can be cancelled or
 * closed. A saved download file is opened into the list and the chart, whose legend, wheel and
 * drag zoom and PNG/SVG export are then exercised. Replies come from dayReply, a synthetic day of
 * records, delivered through the session's reply routes or written back by a fake serial line. The
 * file choosers are replaced by lambdas that return paths in temporary directories, so no dialog
 * opens. Screenshots go to KASPEN_BUILD_DIR/screenshots.
 */
#include "gui/MainWindow.h"
#include "gui/pages/DataRecordChart.h"
#include "gui/pages/DataRecordPage.h"
#include "pages/datarecord/DataRecordModel.h"
#include "support/FakeLine.h"
#include "support/PageFixture.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QValueAxis>
#include <QWheelEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::PageFixture;

namespace {

// A day of hourly records with humidity, three temperatures, a pulse count,
// the inputs and the relays.
QByteArray dayReply(int records)
{
    // One list per column. Each is joined with '|' into a single field of the reply.
    QList<QByteArray> hum, t1, t2, t3, p, k, o;
    for (int i = 0; i < records; ++i) {
        // Humidity swings over 55 ± 12, that is 43 to 67; the humidity axis check expects that
        // span. At i = 0, sin(0) = 0 gives "55.0", the value the CSV check expects in the first
        // row.
        const double h = 55 + 12 * std::sin(i / 4.0);
        hum << QByteArray::number(h, 'f', 1);
        t1 << QByteArray::number(18 + 6 * std::sin((i - 6) / 3.8), 'f', 1);
        t2 << QByteArray::number(21 + 2 * std::cos(i / 5.0), 'f', 1);
        t3 << QByteArray::number(4 + 1.5 * std::sin(i / 2.0), 'f', 1);
        // The pulse count rises by 180 per record from 100, so record 23 carries 4240.
        p << QByteArray::number(100 + 180 * i);
        // The inputs change at every index where i % 6 == 2 and again one record later. These
        // changes give the input lanes steps to draw.
        k << (i % 6 == 2 ? "11000" : "10000");
        // The relays follow an eight-record cycle: three records with one pattern, then five with
        // the other.
        o << (i % 8 < 3 ? "10" : "00");
    }
    // T carries the record count, and TM is the time of the first record. The list shows row 23 at
    // 23:00:00, so consecutive records are an hour apart.
    return "#STD:000001,ORV-A;L:999;D:4;T:" + QByteArray::number(records) + ";TM:260305000000;A00:" + hum.join('|')
        + ";A07:" + t3.join('|') + ";A13:" + t1.join('|') + ";A14:" + t2.join('|') + ";P01:" + p.join('|')
        + ";K01:" + k.join('|') + ";O01:" + o.join('|') + ";#";
}

// A mouse event as the window system delivers it.
void mouse(QWidget *w, QEvent::Type type, const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
{
    // Buttons are held on every event except a release. A move reports no triggering button, so a
    // move between a press and a release reads as a left-button drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(DataRecordPage, QueryFillsListAndChartScreenshot)
{
    PageFixture f(ModelOrvelA);
    DataRecordModel pageModel(f.session);
    DataRecordPage page(pageModel);
    page.resize(1000, 520);
    // Every query and download control must carry an accessible name.
    for (QWidget *w : {static_cast<QWidget *>(page.queryDate()), static_cast<QWidget *>(page.hourList()),
                       static_cast<QWidget *>(page.minuteList()), static_cast<QWidget *>(page.countList()),
                       static_cast<QWidget *>(page.startDate()), static_cast<QWidget *>(page.endDate()),
                       static_cast<QWidget *>(page.perRequestList()), static_cast<QWidget *>(page.filePath())})
        EXPECT_FALSE(w->accessibleName().isEmpty());
    EXPECT_EQ(page.hourList()->count(), 24);
    EXPECT_EQ(page.minuteList()->count(), 60);
    EXPECT_EQ(page.retrieveButton()->accessibleName(), QStringLiteral("Retrieve"));

    page.queryDate()->setDate(QDate(2026, 3, 5));
    page.hourList()->setCurrentIndex(0);
    page.minuteList()->setCurrentIndex(0);
    page.countList()->setCurrentIndex(page.countList()->findText("24"));
    page.queryButton()->click();
    // The command carries the chosen date, hour 00, minute 00 and count 24.
    EXPECT_EQ(f.lastWritten(), "111111#REDEEM260305000024#");
    f.session.replyRoutes().deliver(codes::DataRecord, dayReply(24));
    ASSERT_EQ(page.list()->rowCount(), 24);
    // 5 + 5 + 5 + 2 gives 17 columns.
    EXPECT_EQ(page.list()->columnCount(), 5 + 5 + 5 + 2);
    EXPECT_EQ(page.list()->horizontalHeaderItem(6)->text(), QStringLiteral("Temperature_3"));
    EXPECT_EQ(page.list()->columnWidth(6), 100);
    EXPECT_EQ(page.list()->item(23, 4)->text(), QStringLiteral("23:00:00"));

    const QList<QLineSeries *> series = page.chart()->seriesList();
    QStringList names;
    for (QLineSeries *s : series)
        names << s->name();
    EXPECT_EQ(names, (QStringList{"Humidity", "Temperature_3", "Temperature_1", "Temperature_2", "K00", "K01", "K02",
                                  "K03", "K04", "O01", "O02"}));
    EXPECT_EQ(series.first()->count(), 24);
    // Index 5 is K01 in the names above.
    EXPECT_GT(series.at(5)->count(), 24); // steps: two points per change of time

    page.show();
    // The directory is created first, because QPixmap::save fails when the folder does not exist.
    const QString out = QStringLiteral(KASPEN_BUILD_DIR "/screenshots");
    QDir().mkpath(out);
    EXPECT_TRUE(page.grab().save(out + "/data_record_list.png"));
    // View index 1 holds the chart, so the second grab shows it instead of the list.
    page.views()->setCurrentIndex(1);
    EXPECT_TRUE(page.grab().save(out + "/data_record_chart.png"));

    // Export through the page.
    QTemporaryDir dir;
    // The chooser replaces the save dialog and returns a path in the temporary directory.
    page.setCsvChooser([&] { return dir.filePath("day.csv"); });
    page.exportButton()->click();
    QFile csv(dir.filePath("day.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readLine().startsWith("Count,Header,Station ID,Date,Time,Humidity,"));
    // The first data row carries count 1, header STD, station 000001, the date and time from TM,
    // and humidity 55.0 from dayReply at i = 0.
    EXPECT_TRUE(csv.readLine().startsWith("1,STD,000001,2026-03-05,00:00:00,55.0,"));
}

TEST(DataRecordPage, DownloadWindowShowsProgressAndCancelKeepsTheFile)
{
    PageFixture f(ModelOrvelA);
    DataRecordModel pageModel(f.session);
    DataRecordPage page(pageModel);
    QTemporaryDir dir;
    const QString path = dir.filePath("d.txt");
    QString proposed;
    // Records the file name the page proposes and returns the temporary path in its place.
    page.setSaveChooser([&](const QString &name) {
        proposed = name;
        return path;
    });
    const QDate today = QDate::currentDate();
    page.startDate()->setDate(today.addDays(-1));
    page.endDate()->setDate(today.addDays(-1));
    page.retrieve();
    // The proposed name is the station ID, an underscore and the start date as yyMMdd.
    EXPECT_EQ(proposed, QStringLiteral("000001_%1.txt").arg(today.addDays(-1).toString("yyMMdd")));
    EXPECT_EQ(page.filePath()->text(), path);
    DownloadStatusWindow *w = page.statusWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("File Download Status"));
    const QByteArray tm = today.addDays(-1).toString("yyMMdd").toLatin1();
    // Two records five minutes apart, dated on the chosen day.
    f.session.replyRoutes().deliver(codes::DataRecord, "#STD:000001;D:1;T:1;TM:" + tm + "000000;A00:1;#");
    f.session.replyRoutes().deliver(codes::DataRecord, "#STD:000001;D:1;T:1;TM:" + tm + "000500;A00:2;#");
    // The window shows the received count and the total, separated by a backslash. The bar's
    // maximum and value match those two numbers.
    EXPECT_EQ(w->text()->text(), QStringLiteral("2\\288"));
    EXPECT_EQ(w->bar()->maximum(), 288);
    EXPECT_EQ(w->bar()->value(), 2);
    QDir().mkpath(QStringLiteral(KASPEN_BUILD_DIR "/screenshots"));
    EXPECT_TRUE(w->grab().save(QStringLiteral(KASPEN_BUILD_DIR "/screenshots/download_status.png")));
    // Cancel removes the window, reports through the sink how many records were saved and where,
    // and keeps the partial file.
    w->cancelButton()->click();
    EXPECT_EQ(page.statusWindow(), nullptr);
    EXPECT_EQ(f.sink.last(), QStringLiteral("DownLoad Cancel Success!\n2 records saved in %1").arg(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each saved record is one CRLF-terminated line, so two records give two line ends.
    EXPECT_EQ(file.readAll().count("\r\n"), 2);

    // Closing the window ends a download too.
    page.retrieve();
    ASSERT_TRUE(page.statusWindow());
    // Closing the window by itself, without Cancel, also ends the download in the model.
    page.statusWindow()->close();
    EXPECT_FALSE(page.model().downloadActive());
}

TEST(DataRecordPage, IsSheetPageSixAndGetsTheRepliesOfItsQuery)
{
    QTemporaryDir dir;
    // The phone book in the temporary directory is emptied, then given one GSM entry. The window
    // can then select station 000001.
    test::emptyPhoneBook(dir.path());
    PhoneBook().AddGsmEntry("000001", "0123456789", "111111", "222222");
    test::RecordingSink sink;
    MainWindow w(ModelOrvelA);
    w.session().phoneBook().SelectGsmEntry("000001");
    ASSERT_EQ(w.settingsSheet()->widget(6), w.dataRecordPage());
    EXPECT_EQ(w.settingsSheet()->tabText(6), QStringLiteral("  Data Record  "));
    auto line = std::make_unique<test::FakeLine>();
    test::FakeLine *raw = line.get();
    line->open();
    // A fake line is opened and handed to the session. Marking the session verified and enabling
    // the sheet leaves the query button active, as after the first status record.
    w.session().setSerialLine(std::move(line));
    w.session().setVerified(true);
    w.settingsSheet()->setEnabled(true); // as after the first status record
    DataRecordPage &page = *w.dataRecordPage();
    page.hourList()->setCurrentIndex(0);
    page.minuteList()->setCurrentIndex(0);
    page.countList()->setCurrentIndex(page.countList()->findText("24"));
    page.queryButton()->click();
    ASSERT_FALSE(raw->written.isEmpty());
    EXPECT_TRUE(raw->written.last().contains("#REDEEM")) << raw->written.last().constData();
    raw->reply(dayReply(24)); // WM_USER+1, then WM_USER+14 to the page
    EXPECT_EQ(page.list()->rowCount(), 24);
    // A status record during the query: the live row.
    raw->reply("#STA:000001,ORV-A;L:50;D:4;T:1;TM:260305120000;A00:50.0;K01:10000;O01:00;#");
    // A status record arriving during the query replaces the list with a single live row, whose
    // header column reads STA.
    EXPECT_EQ(page.list()->rowCount(), 1);
    EXPECT_EQ(page.list()->item(0, 1)->text(), QStringLiteral("STA"));
    // The phone book is emptied again so later tests do not find this entry.
    test::emptyPhoneBook(dir.path());
}

// A download file in the list and the chart: one axis per unit, lanes for
// the inputs and relays, legend toggles, zoom and export; a finished
// download is shown at once.
TEST(DataRecordPage, DownloadFileChartByUnitZoomAndExport)
{
    PageFixture f(ModelOrvelA);
    DataRecordModel pageModel(f.session);
    DataRecordPage page(pageModel);
    page.resize(1000, 560);
    page.show();
    QTemporaryDir dir;
    const QString path = dir.filePath("000001_260305.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each line is a number, a colon, a reply and CRLF. The second line is the same day moved
        // to the next date by replacing its TM date, giving 48 records.
        file.write("1:" + dayReply(24) + "\r\n2:" + dayReply(24).replace("TM:260305", "TM:260306") + "\r\n");
    }
    page.setOpenChooser([&] { return path; });
    page.openFileButton()->click();
    EXPECT_EQ(page.list()->rowCount(), 48);
    EXPECT_TRUE(page.sourceLabel()->isVisible());
    // The label shows the file name only, not the full path.
    EXPECT_EQ(page.sourceLabel()->text(), QStringLiteral("48 records from 000001_260305.txt"));
    // Row 47 is the last record of the second line, so it shows the replaced date.
    EXPECT_EQ(page.list()->item(47, 3)->text(), QStringLiteral("03/06/2026"));

    DataRecordChart &chart = *page.chart();
    QStringList axes;
    for (QAbstractAxis *a : chart.valueAxes())
        axes << a->titleText();
    // One value axis per unit, in this order.
    EXPECT_EQ(axes, (QStringList{"Humidity (%RH)", "Temperature (\u00B0C)", "Inputs and relays (on/off)"}));
    const QList<QLineSeries *> series = chart.seriesList();
    ASSERT_EQ(series.size(), 11);
    // Series 0 (humidity) uses axis 0, series 1 to 3 (temperatures) axis 1, and series 10, the
    // last relay, axis 2.
    EXPECT_EQ(chart.axisOf(series.at(0)), chart.valueAxes().at(0));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(chart.axisOf(series.at(i)), chart.valueAxes().at(1)) << i;
    EXPECT_EQ(chart.axisOf(series.at(10)), chart.valueAxes().at(2));
    EXPECT_EQ(series.at(0)->count(), 48);
    // The humidity axis holds the humidity, not the temperatures.
    auto *humidity = qobject_cast<QValueAxis *>(chart.valueAxes().at(0));
    ASSERT_TRUE(humidity);
    // Humidity reaches 43 and 67, so the axis must cover both. Its minimum staying above 20 shows
    // that Temperature_3, which falls to 2.5 (4 − 1.5), is not on it.
    EXPECT_LE(humidity->min(), 43.0);
    EXPECT_GE(humidity->max(), 67.0);
    EXPECT_GT(humidity->min(), 20.0);

    // The legend entry hides its line (struck out) and shows it again.
    page.views()->setCurrentIndex(1);
    // The chart view must be current before the legend marker is read and clicked.
    QLegendMarker *marker = chart.chart()->legend()->markers(series.at(1)).value(0);
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->isVisible());
    // The first click hides the series while its marker stays visible and struck out. The second
    // click shows the series again.
    emit marker->clicked();
    EXPECT_FALSE(series.at(1)->isVisible());
    EXPECT_TRUE(marker->isVisible());
    EXPECT_TRUE(marker->font().strikeOut());
    emit marker->clicked();
    EXPECT_TRUE(series.at(1)->isVisible());

    // Zoom: the wheel narrows the time axis, a double click shows all again.
    auto *time = qobject_cast<QDateTimeAxis *>(chart.chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(time);
    // The full time span, in milliseconds, before any zoom.
    const qint64 span = time->min().msecsTo(time->max());
    QWidget *viewport = chart.view()->viewport();
    const QPointF centre = chart.chart()->plotArea().center();
    // One wheel notch of 120 units at the centre of the plot area.
    QWheelEvent wheel(centre, viewport->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_LT(time->min().msecsTo(time->max()), span * 0.9);
    // Press, release, double click, release: the order in which the window system delivers a
    // double click. It restores the full span.
    mouse(viewport, QEvent::MouseButtonPress, centre.toPoint());
    mouse(viewport, QEvent::MouseButtonRelease, centre.toPoint());
    mouse(viewport, QEvent::MouseButtonDblClick, centre.toPoint());
    mouse(viewport, QEvent::MouseButtonRelease, centre.toPoint());
    EXPECT_EQ(time->min().msecsTo(time->max()), span);
    // A rectangle dragged over the plot zooms into it; a click does not.
    const QPoint from = centre.toPoint() - QPoint(100, 60), to = centre.toPoint() + QPoint(60, 40);
    // A press and release at one point is a click and must leave the span unchanged.
    mouse(viewport, QEvent::MouseButtonPress, from);
    mouse(viewport, QEvent::MouseButtonRelease, from);
    EXPECT_EQ(time->min().msecsTo(time->max()), span);
    // A drag over a rectangle 160 pixels wide zooms in to less than half the span.
    mouse(viewport, QEvent::MouseButtonPress, from);
    mouse(viewport, QEvent::MouseMove, to);
    mouse(viewport, QEvent::MouseButtonRelease, to);
    EXPECT_LT(time->min().msecsTo(time->max()), span / 2);
    // Resets the zoom so the exports below show the whole chart.
    chart.showAll();

    // Exports: PNG and SVG by the name's ending.
    for (const char *name : {"chart.png", "chart.SVG"}) {
        // The format follows the name's ending. "chart.SVG" shows the ending is matched without
        // regard to case.
        page.setChartChooser([&] { return dir.filePath(QString::fromLatin1(name)); });
        page.exportChartButton()->click();
        QFile out(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << name;
        const QByteArray head = out.read(512);
        if (QByteArray(name).endsWith("png"))
            EXPECT_TRUE(head.startsWith("\x89PNG")) << name;
        else
            EXPECT_TRUE(head.contains("<svg")) << name;
    }
    // A path inside a directory that does not exist makes the write fail. The sink message starts
    // with "Cannot write" and the path.
    page.setChartChooser([&] { return dir.filePath("missing/chart.png"); });
    page.exportChartButton()->click();
    EXPECT_TRUE(f.sink.last().startsWith(QStringLiteral("Cannot write %1").arg(dir.filePath("missing/chart.png"))));
    QDir().mkpath(QStringLiteral(KASPEN_BUILD_DIR "/screenshots"));
    EXPECT_TRUE(page.grab().save(QStringLiteral(KASPEN_BUILD_DIR "/screenshots/data_record_file_chart.png")));

    // A finished download is shown at once.
    const QString fresh = dir.filePath("fresh.txt");
    // Every save dialog now returns fresh.txt.
    page.setSaveChooser([&](const QString &) { return fresh; });
    const QDate day = QDate::currentDate().addDays(-1);
    page.startDate()->setDate(day);
    page.endDate()->setDate(day);
    page.retrieve();
    const QByteArray tm = day.toString("yyMMdd").toLatin1();
    f.session.replyRoutes().deliver(codes::DataRecord, "#STD:000001;D:4;T:1;TM:" + tm + "000000;A00:1;#");
    // A status record after the download record ends the download.
    f.session.replyRoutes().deliver(codes::DataRecord, "#STA:000001;D:4;T:1;TM:" + tm + "235900;A00:1;#");
    // The outcome is Completed, and the page loads the finished file at once. The status record is
    // not counted, so the label reads "1 record".
    EXPECT_EQ(pageModel.lastOutcome(), DataRecordModel::Outcome::Completed);
    EXPECT_EQ(page.list()->rowCount(), 1);
    EXPECT_EQ(page.sourceLabel()->text(), QStringLiteral("1 record from fresh.txt"));
}
