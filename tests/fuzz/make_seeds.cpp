// Writes the seed corpora under tests/fuzz/corpus/ from the simulator's real
// answers (both models), its SMS parts, the default configuration files and
// a few phone books. Run again when the logger's records change:
//
//   g++ -std=c++20 -Isrc -I. -DKASPEN_SOURCE_DIR=\"$PWD\" $(pkg-config --cflags Qt6Core) tests/fuzz/make_seeds.cpp \
//       build/lib/libkaspen_simlib.a $(pkg-config --libs Qt6Core Qt6Network Qt6SerialPort) -o build/make_seeds
//   build/make_seeds tests/fuzz/corpus
//
// (The seeds only start the fuzzers off; what they find is kept beside them.)

#include "sim/GsmModem.h"
#include "sim/Logger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace kaspen::sim;

namespace {

// Corpus root from the command line, set once in main before any seed is written; each fuzz
// target's seeds go into a subdirectory of it.
QString g_root;

// Writes one seed file under the root. The directory is created if missing, and the file is named
// by the SHA-1 hex of its bytes. An input that both models or a rerun produce again lands on the
// same file instead of a new one. If the file cannot be opened, the seed is skipped without a
// message.
void seed(const char *target, const QByteArray &bytes)
{
    const QString dir = g_root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(dir);
    const QByteArray name = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    QFile f(dir + QLatin1Char('/') + QString::fromLatin1(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// An unreadable or missing file gives an empty array, which seed then still writes as an empty
// input.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Indexes into the targets' tables (see fuzz_reply_intake.cpp, fuzz_page_decoders.cpp).
enum IntakeCode : char {
    // No seed here uses the values 8, 13, 15 or 16.
    ConnectStatus = 0, Version = 1, Block1 = 2, Block2 = 3, Block3 = 4, Status = 5, Reset = 6, StationId = 7,
    Passwords = 9, Batch = 10, DataRecords = 11, Calibration = 12, Block4 = 14, Generic = 17
};
enum PageReplyIndex : char { M1 = 0, M2 = 1, M3 = 2, MVer = 3, MStatus = 4, MFirst = 5, MData = 6, MCal = 7, M4 = 8, MAlarm = 9 };

} // namespace

int main(int argc, char **argv)
{
    // Any other argument count prints the usage line and returns 2 without writing anything.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS_DIR\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // One fixed instant is used for the state defaults and the clock, so the replies, and with
    // them the hashed file names, are the same on every run.
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 7, 30));
    for (Model model : {Model::A, Model::B}) {
        // The logger's clock is pinned to the same instant as its starting state.
        Logger logger(LoggerState::defaults(model, now));
        logger.setClock([now] { return now; });
        // Bit 0 of both flag bytes marks model B.
        const char modelFlag = model == Model::B ? 1 : 0;
        struct Ask {
            QByteArray command;
            char code;
            char page; // -1: no page message
        } const asks[] = {
            {"111111#STATUS#", ConnectStatus, MFirst}, {"111111#STATUS#", Status, MStatus},
            {"111111#CHEACK1#", Block1, M1},           {"111111#CHEACK2#", Block2, M2},
            {"111111#CHEACK3#", Block3, M3},           {"111111#CHEACK4#", Block4, M4},
            {"111111#CHECKVR", Version, MVer},         {"111111#SMS:01#", Generic, MAlarm},
            {"111111#SMS:07#", Generic, MAlarm},       {"111111#REDEEM260305000003#", DataRecords, MData},
            {"222222#ST:000007#", StationId, -1},      {"222222#PS:333333,444444#", Passwords, -1},
            {"222222#SA:3#", Batch, -1},               {"222222#SA:9#", Batch, -1},
            {"222222#RESET#", Reset, -1},              {"999999#STATUS#", ConnectStatus, -1},
            {"222222#XX:1#", Generic, -1},             {"222222#AD01:1,2,3,4,5,6#", Calibration, MCal},
        };
        // One logger answers every command in table order, so any state a setup command changes
        // carries into the answers that follow it.
        for (const Ask &a : asks) {
            const QByteArray reply = logger.answer(a.command);
            // Link 0 is the reply as one block and link 2 is the GSM modem form; the value is also
            // OR-ed into the flag byte as bit 1.
            for (char link : {0, 2}) {
                // The first byte is the intake code that picks the target's table entry.
                QByteArray input{1, a.code};
                // Flag byte: bit 0 model, bit 1 link, bit 2 only for Status, bit 3 only for
                // DataRecords. For example, model B over the modem asking Status gives 1|2|4 = 7.
                input += char(modelFlag | link | (a.code == Status ? 4 : 0) | (a.code == DataRecords ? 8 : 0));
                // The command ends with a NUL that separates it from the reply bytes.
                input += a.command + '\0';
                if (link) {
                    // As the GSM modem link delivers it: the echo, then the parts.
                    input += modem::SendAccepted;
                    // Each SMS part of the reply follows its own NUL separator, after the modem's
                    // send-accepted echo.
                    for (const QByteArray &part : smsParts(reply))
                        input += '\0' + part;
                } else {
                    input += reply;
                }
                // Each ask yields two intake seeds per model, one for each link.
                seed("fuzz_reply_intake", input);
            }
            const QList<QByteArray> parts = smsParts(reply);
            // Only a reply that needs more than one SMS part gives a reassembly seed, with its
            // parts joined by NUL.
            if (parts.size() > 1)
                seed("fuzz_gsm_reassembly", parts.join('\0'));
            // Page seed layout: the page index, then modelFlag | 8 (4 << 1), then the reply; for
            // model B that second byte is 9.
            if (a.page >= 0)
                seed("fuzz_page_decoders", QByteArray(1, a.page) + char(modelFlag | (4 << 1)) + reply);
        }
    }
    // Configuration files: the default files and small hand-made ones.
    const QString source = QStringLiteral(KASPEN_SOURCE_DIR);
    // The default configuration files from the source tree, for both models.
    seed("fuzz_config_file", readFile(source + QStringLiteral("/resources/ORVEL-A.cfg")));
    seed("fuzz_config_file", readFile(source + QStringLiteral("/resources/ORVEL-B.cfg")));
    // Hand-made file with an empty Records element and record numbers out of order (03 before 01).
    seed("fuzz_config_file", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<DATALOG_SETUP>\r\n"
                             "<DateTime DateTime=\"12/10/2024 10:44:55\" />\r\n"
                             "<Records No.=\"03\" Command=\"000000#SA:1#\" COM=\"11005\" />\r\n<Records />\r\n"
                             "<Records No.=\"01\" Command=\"000000#ST:000041#\" COM=\"11002\" />\r\n</DATALOG_SETUP>\r\n");
    // Phone books (first byte: 0 GSM, 1 Ethernet; bits 2 and 4 edit and delete).
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
    // GSM phone book with the XML declaration and one complete record.
    seed("fuzz_phone_book", QByteArray(1, 0) + decl + "<HEALTHCHECK>\r\n<Records ID=\"000001\" Phone=\"0123456789\" "
                                                      "EnquiryPassword=\"111111\" SetupPassword=\"222222\" />\r\n</HEALTHCHECK>\r\n");
    // First byte 6 sets the edit and delete bits on a GSM book. Its second record carries only an
    // ID.
    seed("fuzz_phone_book", QByteArray(1, 6) + decl + "<HEALTHCHECK>\r\n<Records ID=\"000001\" Phone=\"1\" EnquiryPassword=\"1\" "
                                                      "SetupPassword=\"2\" />\r\n<Records ID=\"000002\" />\r\n</HEALTHCHECK>\r\n");
    // First byte 3 is an Ethernet book with the edit bit set, using the Ethernet attribute names.
    seed("fuzz_phone_book", QByteArray(1, 3) + decl + "<HEALTHCHECK>\r\n<Records Connect_ID=\"000003\" Phone_Number=\"1\" "
                                                      "EnquiryPassword=\"111111\" SetupPassword=\"222222\" Device_IP=\"10.0.0.3\" "
                                                      "Device_MAC=\"AA-BB-CC-DD-EE-FF\" />\r\n</HEALTHCHECK>\r\n");
    // No declaration, and a record tag that never closes.
    seed("fuzz_phone_book", QByteArray(1, 0) + "<HEALTHCHECK>\r\n<Records ID=\"000001\" Phone=\"typed by hand\"\r\n");
    // A foreign root element, single-quoted attributes and bare LF line ends.
    seed("fuzz_phone_book", QByteArray(1, 0) + decl + "<OTHER><Records ID='000001'/></OTHER>\n");
    return 0;
}
