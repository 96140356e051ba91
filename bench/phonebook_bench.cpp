// Phone book and XML layer on a large book: one change through PhoneBook
// (read, parse, change, write, reload) and the bare parse, with pugixml
// parsing the same bytes as the reference.

#include "base/MessageSink.h"
#include "records/PhoneBook.h"
#include "records/XmlDocument.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef KASPEN_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

using namespace kaspen;

namespace {

// A GSM book of n records in the layout the program writes.
QByteArray gsmBook(int n)
{
    // Records are written with i counting down from n to 1, each padded to six digits; i=42 gives
    // ID "000042" and Phone "+49170000042".
    QByteArray t = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<HEALTHCHECK>\r\n";
    // About 100 bytes per record plus the header is reserved, so the string is not regrown for
    // every record.
    t.reserve(qsizetype(n) * 100 + 100);
    for (int i = n; i >= 1; --i) {
        const QByteArray id = QByteArray::number(i).rightJustified(6, '0');
        t += "<Records ID=\"" + id + "\" Phone=\"+49170" + id + "\" EnquiryPassword=\"" + id + "\" SetupPassword=\"" + id
             + "\" />\r\n";
    }
    t += "</HEALTHCHECK>\r\n";
    return t;
}

// Counts messages instead of keeping their text; any message shown during the edits fails the
// benchmark, and confirm always answers false.
class CountingSink : public MessageSink {
public:
    void show(MessageKind, const QString &, const QString &) override { ++shown; }
    bool confirm(const QString &, const QString &) override { return false; }
    int shown = 0;
};

void BM_PhoneBookEdit(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    // The book file is written directly, before the edits, so PhoneBook starts from the generated
    // bytes.
    PhoneBook pb(dir.path());
    {
        QFile f(pb.gsmBookPath());
        f.open(QIODevice::WriteOnly);
        f.write(gsmBook(n));
    }
    CountingSink sink;
    setMessageSink(&sink);
    // The edited ID lies in the middle of the book: n=10000 gives "005000".
    const QByteArray id = QByteArray::number(n / 2).rightJustified(6, '0');
    int round = 0;
    for (auto _ : state) {
        // The phone cycles through "+49170" to "+4917999", so each edit changes it from the value
        // before.
        const QByteArray phone = "+4917" + QByteArray::number(round++ % 1000);
        if (!pb.EditGsmEntry(id, phone, "111111", "222222"))
            state.SkipWithError("edit failed");
    }
    // Editing must replace the entry, not add one: after every round the table must still hold n
    // rows.
    if (sink.shown || pb.gsmTable().size() != n)
        state.SkipWithError("unexpected book state");
    setMessageSink(nullptr);
    state.SetLabel("exists check + read + change + crash-safe write + table reload");
}
BENCHMARK(BM_PhoneBookEdit)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_XmlParse(benchmark::State &state)
{
    const QByteArray text = gsmBook(int(state.range(0)));
    for (auto _ : state) {
        XmlDocument doc;
        const bool ok = doc.SetDoc(text);
        // DoNotOptimize keeps the result, so the parse cannot be dropped as unused.
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("not well-formed");
    }
    // Bytes per iteration times iterations lets the result be reported as a throughput for the
    // same text.
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_XmlParse)->Arg(10000)->Unit(benchmark::kMillisecond);

#ifdef KASPEN_HAVE_PUGIXML
// This parses the same bytes with pugixml, as the reference for BM_XmlParse.
void BM_PugiXmlParse(benchmark::State &state)
{
    const QByteArray text = gsmBook(int(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        const pugi::xml_parse_result r = doc.load_buffer(text.constData(), size_t(text.size()));
        benchmark::DoNotOptimize(r.status);
        if (!r)
            state.SkipWithError("pugixml refused the book");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_PugiXmlParse)->Arg(10000)->Unit(benchmark::kMillisecond);
#endif

} // namespace
