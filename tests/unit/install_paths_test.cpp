/*
 * Checks where the program looks for its shipped configuration files and where it keeps phone
 * books, using scratch directory trees built under a temporary root. The XDG data variables are
 * pointed into that root for these checks. ScratchRoot creates empty files for each layout and
 * maps root-relative names to cleaned absolute paths. Env sets a variable for one scope and
 * afterwards restores or unsets it. The last test runs against the real executable's directory and
 * ties the default configuration file, the batch page's path and the init question's setting count
 * together.
 */
#include "base/InstallPaths.h"
#include "pages/batch/BatchSetupModel.h"
#include "records/ConfigFile.h"
#include "records/PhoneBook.h"
#include "session/MainModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace kaspen;

namespace {

// One scenario for the search. The files are created empty, exeDir is created even when no file
// lies in it, and an empty expected means the search must return a null string.
struct Layout {
    const char *name;
    QStringList files;     // created below the scratch root
    const char *exeDir;    // the executable's directory, below the root
    const char *expected;  // where ORVEL-A.cfg is found, below the root ("" none)
};

class ScratchRoot {
public:
    // Creates each listed file empty, making its parent directories first. dir is already
    // constructed here because members are initialized before the constructor body runs.
    explicit ScratchRoot(const QStringList &files)
    {
        for (const QString &f : files) {
            const QString path = dir.filePath(f);
            QDir().mkpath(QFileInfo(path).path());
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << qPrintable(path);
        }
    }
    // Cleans the joined path so it compares equal, as a plain string, to the search results. For
    // example "usr/bin" becomes the root followed by /usr/bin, with no trailing separator or dot
    // segments.
    QString path(const char *relative) const { return QDir::cleanPath(dir.filePath(QString::fromUtf8(relative))); }
    QTemporaryDir dir;
};

// Sets an environment variable for a test's time.
class Env {
public:
    // Remembers whether the variable was set at all, not only its value, so a variable that was
    // unset before is unset again rather than left set to an empty string. Only the name pointer
    // is kept, so it must outlive the object; the tests pass string literals.
    Env(const char *name, const QString &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~Env()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(InstallPaths, ShippedFilesBesideTheProgramThenInTheInstallThenInTheSystemsDataDirectories)
{
    // The rows cover these cases: found beside the executable; found in share/kaspen-setup under
    // the executable's parent; beside winning over that install directory; falling through to the
    // XDG data directory when the install directory lacks the file; and no match anywhere.
    const Layout layouts[] = {
        {"build tree", {"build/bin/ORVEL-A.cfg"}, "build/bin", "build/bin/ORVEL-A.cfg"},
        {"install", {"usr/bin/kaspen-setup", "usr/share/kaspen-setup/ORVEL-A.cfg"}, "usr/bin", "usr/share/kaspen-setup/ORVEL-A.cfg"},
        {"beside wins", {"opt/bin/ORVEL-A.cfg", "opt/share/kaspen-setup/ORVEL-A.cfg"}, "opt/bin", "opt/bin/ORVEL-A.cfg"},
        {"install without it", {"usr/share/kaspen-setup/ORVEL-B.cfg", "xdg/kaspen-setup/ORVEL-A.cfg"}, "usr/bin",
         "xdg/kaspen-setup/ORVEL-A.cfg"},
        {"system data directory", {"xdg/kaspen-setup/ORVEL-A.cfg"}, "somewhere/bin", "xdg/kaspen-setup/ORVEL-A.cfg"},
        {"nowhere", {"usr/share/kaspen-setup/ORVEL-B.cfg"}, "usr/bin", ""},
    };
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.name);
        ScratchRoot root(l.files);
        QDir().mkpath(root.path(l.exeDir));
        // Both data variables point into the scratch root, so files in the machine's own data
        // directories cannot satisfy the search. The Env objects restore the variables at the end
        // of each iteration, before root is removed.
        const Env dataDirs("XDG_DATA_DIRS", root.path("xdg"));
        const Env dataHome("XDG_DATA_HOME", root.path("home/.local/share"));
        // An empty expected entry turns into a null QString, the result required when nothing is
        // found.
        const QString expected = *l.expected ? root.path(l.expected) : QString();
        EXPECT_EQ(findShippedFile(QStringLiteral("ORVEL-A.cfg"), root.path(l.exeDir)), expected);
    }
}

TEST(InstallPaths, AnInstalledProgramKeepsThePhoneBooksInTheUsersDataDirectoryEvenWhenItsDirectoryIsWritable)
{
    ScratchRoot root({"build/bin/kaspen-setup", "usr/bin/kaspen-setup", "usr/share/kaspen-setup/ORVEL-A.cfg"});
    // build/bin and usr/bin each hold a kaspen-setup file. Only usr/bin, whose parent holds
    // share/kaspen-setup, is expected to count as installed.
    EXPECT_FALSE(isInstalled(root.path("build/bin")));
    EXPECT_TRUE(isInstalled(root.path("usr/bin")));
    EXPECT_EQ(installDataDirectory(root.path("usr/bin")), root.path("usr/share/kaspen-setup"));

    // Test mode makes QStandardPaths return test-only locations, so the expected data directory is
    // not the user's real one. It is switched off again at the end of the test.
    QStandardPaths::setTestModeEnabled(true);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(PhoneBook::defaultDirectory(root.path("build/bin")), root.path("build/bin"));
    // The scratch usr/bin is writable, yet the installed program still gets the user's data
    // directory.
    EXPECT_EQ(PhoneBook::defaultDirectory(root.path("usr/bin")), data);
    QStandardPaths::setTestModeEnabled(false);
}

// Init asks about the file its run loads, found where the run finds it:
// beside the program in a build tree, in share/kaspen-setup once installed.
// The package check runs this test from its scratch install (with
// KASPEN_EXPECT_INSTALLED set) as well as from the build tree.
TEST(InstalledLayout, InitCountsTheDefaultFileTheRunLoads)
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    // With KASPEN_EXPECT_INSTALLED set, a run from the build tree fails at once instead of quietly
    // testing the build-tree layout.
    if (qEnvironmentVariableIsSet("KASPEN_EXPECT_INSTALLED"))
        ASSERT_TRUE(isInstalled(exeDir)) << exeDir.toStdString();
    for (const int model : {int(ModelOrvelA), int(ModelOrvelB)}) {
        const QString file = defaultConfigFile(model);
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFileInfo(file).isFile());
        EXPECT_EQ(file, BatchSetupModel::defaultFilePath(model));
        if (isInstalled(exeDir))
            EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(installDataDirectory(exeDir)).absoluteFilePath());
        // What the run writes: every row of the file with a command.
        const ConfigOpenResult read = readConfigFile(file);
        ASSERT_EQ(read.status, ConfigOpenResult::Ok);
        // A set, so a code listed twice in the file is counted once.
        std::set<int> codes;
        for (const auto &[code, text] : read.entries)
            if (!text.isEmpty())
                codes.insert(code);
        // Requiring more than ten codes keeps a nearly empty or wrongly parsed file from making
        // the count check below pass trivially.
        ASSERT_GT(codes.size(), 10u);
        MainModel main(model);
        // For example, 42 counted codes require the question to end with ": 42 settings from",
        // then the model name, then ".cfg are written.".
        EXPECT_TRUE(main.initQuestion().endsWith(
            QStringLiteral(": %1 settings from %2.cfg are written.").arg(codes.size()).arg(modelName(model))))
            << main.initQuestion().toStdString();
    }
}
