// ".cfg" configuration files: the exact layout, reading by position, the
// failures the user is told about, and the two default files.

#include "base/Clock.h"
#include "pages/batch/BatchSetupModel.h"
#include "records/ConfigFile.h"
#include "support/BatchFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::BatchFixture;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file simply compares unequal
// to any expected non-empty content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only returns from this helper when the open fails. The calling test
// keeps running, so a failed write also shows up later as a content mismatch.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Each test gets its own fixed clock and temporary directory. The clock is installed on
// construction and cleared with nullptr on destruction.
struct ConfigFixture : BatchFixture {
    // Every file saved in these tests carries this fixed time in its DateTime element, unless a
    // test sets the clock again.
    ConfigFixture() : clock(QDateTime(QDate(2024, 12, 10), QTime(16, 4, 5))) { setClock(&clock); }
    ~ConfigFixture() { setClock(nullptr); }
    // Names resolve inside the temporary directory, which QTemporaryDir removes together with the
    // fixture.
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    FixedClock clock;
    QTemporaryDir dir;
};

// Saving writes the DateTime first, then the rows last row first, with an unchecked row as a bare
// element. Opening that file replaces the whole table, including an entry recorded after the save.
TEST(ConfigFile, ThreeRowsMiddleUncheckedSavedAndOpenedAgain)
{
    ConfigFixture f;
    f.list({{11002, "222222#ST:000041#"}, {11005, "222222#SA:1#"}, {20031, "222222#AP1:0123456789!#"}});
    // Row 1 is the code-11005 row, and unchecking it is what produces the bare Records element.
    f.model().list().setChecked(1, false);
    // The path is given without an extension, yet the file is read back under the ".cfg" name, so
    // saving adds the extension.
    ASSERT_TRUE(f.model().saveConfigFile(f.path("three")));
    EXPECT_TRUE(f.sink.shown.isEmpty());
    // ".cfg" is appended; DateTime first, the rows last row first, the
    // unchecked row as a bare "Records".
    EXPECT_EQ(readAll(f.path("three.cfg")), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                                       "<DATALOG_SETUP>\r\n"
                                                       "<DateTime DateTime=\"12/10/2024 16:04:05\" />\r\n"
                                                       "<Records No.=\"03\" Command=\"222222#AP1:0123456789!#\" COM=\"20031\" />\r\n"
                                                       "<Records />\r\n"
                                                       "<Records No.=\"01\" Command=\"222222#ST:000041#\" COM=\"11002\" />\r\n"
                                                       "</DATALOG_SETUP>\r\n"));

    // This entry is recorded after the save and is not in the file, so it must be gone after
    // opening.
    f.session.batchTable().RecordCommand(11004, "222222#TM:2403051407#");
    // All rows are checked here so the test can show that opening leaves every listed row
    // unchecked.
    f.model().selectAll();
    ASSERT_TRUE(f.model().openConfigFile(f.path("three.cfg")));
    // The table is replaced; the bare element stays in it as code 0.
    const auto entries = f.session.batchTable().entries();
    ASSERT_EQ(entries.size(), 3u);
    // Entries come back in ascending code order, so the bare element's code 0 comes first with
    // empty text.
    EXPECT_EQ(entries[0], (std::pair<int, QByteArray>(0, QByteArray())));
    EXPECT_EQ(entries[1], (std::pair<int, QByteArray>(11002, "222222#ST:000041#")));
    EXPECT_EQ(entries[2], (std::pair<int, QByteArray>(20031, "222222#AP1:0123456789!#")));
    // Listed: rows 1 and 3 only, sorted by code, unchecked.
    ASSERT_EQ(f.model().list().rowCount(), 2);
    EXPECT_EQ(f.model().list().row(0).code, 11002);
    EXPECT_EQ(f.model().list().row(1).code, 20031);
    EXPECT_FALSE(f.model().list().row(0).checked);
    EXPECT_FALSE(f.model().list().row(1).checked);
}

// Quote, angle brackets, ampersand and apostrophe are written as XML entities. The non-ASCII byte
// is written unchanged under the ISO-8859-1 declaration, and reading the file restores the exact
// bytes.
TEST(ConfigFile, SpecialCharactersAndBytesRoundTrip)
{
    ConfigFixture f;
    const QByteArray text("222222#ID:a\"b<c>&d'\xE9!#");
    f.list({{19002, text}});
    ASSERT_TRUE(f.model().saveConfigFile(f.path("chars.cfg")));
    EXPECT_TRUE(readAll(f.path("chars.cfg")).contains("a&quot;b&lt;c&gt;&amp;d&apos;\xE9!#"));
    // The table is cleared first so the text can only come back from the file.
    f.session.batchTable().clear();
    ASSERT_TRUE(f.model().openConfigFile(f.path("chars.cfg")));
    EXPECT_EQ(f.session.batchTable().text(19002), text);
}

// A single row with a control byte refuses the whole save, and the existing file keeps its old
// content instead of being truncated.
TEST(ConfigFile, ControlCharactersAreRefusedAndNothingIsSaved)
{
    ConfigFixture f;
    f.list({{11005, "222222#SA:1#"}, {19002, QByteArray("222222#ID:ab\x02" "c#")}});
    const QString path = f.path("ctl.cfg");
    // This content must survive the refused save.
    writeAll(path, "old");
    EXPECT_FALSE(f.model().saveConfigFile(path));
    ASSERT_EQ(f.sink.shown.size(), 1);
    EXPECT_TRUE(f.sink.last().startsWith(QStringLiteral("Cannot save configure file %1 !").arg(QDir::toNativeSeparators(path))));
    // The message names the offending byte in hex.
    EXPECT_TRUE(f.sink.last().contains("control character 0x02")) << f.sink.last().toStdString();
    EXPECT_EQ(readAll(path), "old");
}

// The date is formatted month first with fixed two-digit fields whatever the C and Qt locales are.
// Both locales are switched to German here and set back at the end.
TEST(ConfigFile, DateIgnoresTheUserLocale)
{
    const QDateTime t(QDate(2025, 3, 5), QTime(7, 8, 9));
    // setlocale with nullptr only queries the locale, and the next call may overwrite the returned
    // string, so it is copied before switching.
    const char *saved = std::setlocale(LC_ALL, nullptr);
    const std::string restore = saved ? saved : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(configDateTime(t), "03/05/2025 07:08:09");
    // Qt's default locale is reset to the C locale, not to whatever it was before the test.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, restore.c_str());
}

// Attributes are read by position, not by name, so a/b/c count as number, command and code. An
// element with no third attribute gets code 0, and a later element with the same code replaces an
// earlier one.
TEST(ConfigFile, ReadingByPositionWithMissingAndForeignAttributes)
{
    ConfigFixture f;
    writeAll(f.path("odd.cfg"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                "<DATALOG_SETUP>\r\n"
                                "<DateTime DateTime=\"x\" />\r\n"
                                "<Records a=\"1\" b=\"111111#SA:2#\" c=\"11005\" />\r\n"
                                "<Records No.=\"02\" Command=\"111111#SA:3#\" COM=\"11005\" />\r\n"
                                "<Records No.=\"03\" Command=\"111111#CP:!,1#\" />\r\n"
                                "</DATALOG_SETUP>\r\n");
    ASSERT_TRUE(f.model().openConfigFile(f.path("odd.cfg")));
    const auto entries = f.session.batchTable().entries();
    ASSERT_EQ(entries.size(), 2u);
    // The third element has only two attributes, so no code is read and it is stored as code 0.
    EXPECT_EQ(entries[0], (std::pair<int, QByteArray>(0, "111111#CP:!,1#"))); // no code: 0
    // The first two elements both carry code 11005, and the second element's text is the one kept.
    EXPECT_EQ(entries[1], (std::pair<int, QByteArray>(11005, "111111#SA:3#"))); // the later one wins
    // Listed with the current password (the 0 entry has text, so it shows).
    ASSERT_EQ(f.model().list().rowCount(), 2);
    // Row 1 is the 11005 row, listed after the code-0 row. Its recorded password is replaced by
    // the current one when listed.
    EXPECT_EQ(f.model().list().row(1).text, "222222#SA:3#");
}

// Each failure shows exactly one message with the native-separator path. It leaves the single
// table entry and listed row as they were before opening.
TEST(ConfigFile, FilesThatCannotBeUsedAreReportedAndChangeNothing)
{
    struct Case {
        const char *name;
        const char *content; // nullptr: no file
        const char *message;
    };
    // A missing file, a cut-off element, an empty file and a well-formed file with another root
    // give three distinct messages; the broken and empty files share one.
    const Case cases[] = {
        {"missing.cfg", nullptr, "Cannot open configure file %1 !"},
        {"broken.cfg", "<DATALOG_SETUP><Records No.=\"01\"", "Configure file %1 is damaged!"},
        {"empty.cfg", "", "Configure file %1 is damaged!"},
        {"book.cfg", "<?xml version=\"1.0\"?>\r\n<AddressBook>\r\n<Records />\r\n</AddressBook>\r\n",
         "%1 is not a configure file!"},
    };
    // Each case gets a fresh fixture so messages and table state cannot carry over between cases.
    for (const Case &c : cases) {
        ConfigFixture f;
        f.list({{11005, "222222#SA:1#"}});
        if (c.content)
            writeAll(f.path(c.name), c.content);
        EXPECT_FALSE(f.model().openConfigFile(f.path(c.name))) << c.name;
        ASSERT_EQ(f.sink.shown.size(), 1) << c.name;
        EXPECT_EQ(f.sink.last(), QString::fromLatin1(c.message).arg(QDir::toNativeSeparators(f.path(c.name))));
        EXPECT_EQ(f.session.batchTable().size(), 1) << c.name;
        EXPECT_EQ(f.model().list().rowCount(), 1) << c.name;
    }
}

// With nothing listed, Save is disabled, writes no file and shows nothing. A path into directories
// that do not exist fails with the save message.
TEST(ConfigFile, SaveFailureIsReportedAndEmptyListsSaveNothing)
{
    ConfigFixture f;
    EXPECT_FALSE(f.model().canSave());
    EXPECT_FALSE(f.model().saveConfigFile(f.path("none.cfg")));
    EXPECT_FALSE(QFile::exists(f.path("none.cfg")));
    EXPECT_TRUE(f.sink.shown.isEmpty());

    f.list({{11005, "222222#SA:1#"}});
    // None of these directories exists in the fresh temporary directory, so the file cannot be
    // created.
    const QString bad = f.path("no/such/dir/x.cfg");
    EXPECT_FALSE(f.model().saveConfigFile(bad));
    ASSERT_EQ(f.sink.shown.size(), 1);
    EXPECT_TRUE(f.sink.last().startsWith(QStringLiteral("Cannot save configure file %1 !").arg(QDir::toNativeSeparators(bad))));
}

// For each model the default file lies beside the executable and loads silently. It lists every
// row checked with the current password, and regenerating it through configFileText reproduces its
// exact bytes.
TEST(DefaultFiles, BothModelsLoadCheckedAndReSaveByteForByte)
{
    for (int model : {ModelOrvelA, ModelOrvelB}) {
        ConfigFixture f;
        // The clock is set to the date and time stored in the default files, so the regenerated
        // DateTime element matches.
        f.clock.set(QDateTime(QDate(2024, 12, 10), QTime(9, 0, 0)));
        const QString path = BatchSetupModel::defaultFilePath(model);
        EXPECT_EQ(QFileInfo(path).dir(), QDir(QCoreApplication::applicationDirPath()));
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        f.model().loadDefaultFile(model);
        EXPECT_TRUE(f.sink.shown.isEmpty());
        const int rows = f.model().list().rowCount();
        EXPECT_GE(rows, 40);
        for (int r = 0; r < rows; ++r) {
            EXPECT_TRUE(f.model().list().row(r).checked);
            EXPECT_TRUE(f.model().list().row(r).text.startsWith("222222#")) << r; // current password
        }
        // SD (Ethernet upload) only on ORVEL-B.
        EXPECT_EQ(f.session.batchTable().contains(11006), model == ModelOrvelB);
        // Written exactly as Save writes it (with the file's own password and date).
        std::vector<ConfigRow> saved;
        // Rows are numbered from one in table order, and rightJustified pads 1 to "01" while 10
        // and above stay as they are. Every row is marked checked so none is written bare, and the
        // text keeps the file's own password.
        for (const auto &[code, text] : f.session.batchTable().entries())
            saved.push_back({QByteArray::number(qlonglong(saved.size() + 1)).rightJustified(2, '0'), text, code, true});
        EXPECT_EQ(configFileText(saved, f.clock.now()), readAll(path)) << path.toStdString();
    }
}

// Initialisation loads the model's default file in place of the current list and sends every
// listed row. Each row must end with "Command Success", and no #ST: command may be sent.
TEST(DefaultFiles, InitLoadsAndRunsTheDefaultFile)
{
    ConfigFixture f;
    f.list({{11002, "222222#ST:000077#"}}); // what the list held before
    f.model().runInitialisation(ModelOrvelA);
    // The test waits for the model to go idle before counting the writes on the line.
    ASSERT_TRUE(f.waitIdle());
    const int rows = f.model().list().rowCount();
    // Exactly one write per listed row.
    EXPECT_EQ(f.line->written.size(), rows);
    for (int r = 0; r < rows; ++r)
        EXPECT_EQ(f.model().list().row(r).status, "Command Success") << r;
    // The #ST: row listed before initialisation is not among the sent lines.
    for (const QByteArray &w : f.line->written)
        EXPECT_FALSE(w.contains("#ST:")) << w.constData();
}

// Model 99 has no default file, so one message is shown, nothing is written and the model is not
// left running. processEvents first lets any queued work run.
TEST(DefaultFiles, InitWithAMissingDefaultFileSendsNothing)
{
    ConfigFixture f;
    f.list({{11002, "222222#ST:000077#"}});
    f.model().runInitialisation(99);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.model().running());
    EXPECT_TRUE(f.line->written.isEmpty());
    EXPECT_EQ(f.sink.shown.size(), 1);
}

} // namespace

#include "sim/Logger.h"

namespace {

// Every command of both default files is one the logger of that model takes.
TEST(DefaultFiles, EveryCommandIsTakenByALoggerOfTheModel)
{
    // Each default file is read directly, without the page model. Every entry is checked against a
    // simulated logger built from that model's default state.
    for (int model : {ModelOrvelA, ModelOrvelB}) {
        const ConfigOpenResult r = readConfigFile(BatchSetupModel::defaultFilePath(model));
        ASSERT_EQ(r.status, ConfigOpenResult::Ok);
        sim::Logger logger(sim::LoggerState::defaults(sim::modelFromCode(model), QDateTime::currentDateTime()));
        const QByteArray pw = logger.state().setupPassword;
        for (const auto &[code, text] : r.entries) {
            // The file's password is replaced by the logger's setup password before the command is
            // answered, as the list does when it shows rows.
            const QByteArray sent = withCurrentPassword(text, pw);
            // The streamed model and command identify which entry failed.
            EXPECT_EQ(logger.answer(sent), QByteArray(sim::replies::SetSuccess)) << model << " " << sent.constData();
        }
    }
}

} // namespace
