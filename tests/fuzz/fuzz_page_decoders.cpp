// Every page decoder of the core: each reply a page model takes ("#STA:"
// status records, "#STC1:" to "#STC4:" blocks, "#STD:" data record packets,
// alarm slot replies, calibration replies, the version text), and the first
// status record and Clear, is handed with any text to every page model of
// the page set that takes it, on both models. A page model that joins the
// page set is fuzzed with it.
//
// Input: reply choice, model, then the text.

#include "FuzzSupport.h"

#include "pages/PageSet.h"
#include "pages/datarecord/DataRecordModel.h"
#include "protocol/CommandCodes.h"
#include "records/PhoneBook.h"
#include "session/MainModel.h"

#include <memory>

using namespace kaspen;

namespace {

// What a choice hands on: a reply under a command code, or one of the two
// page-wide events.
enum Event { FirstStatus = -1, ClearPages = -2, AlarmSlot = -3 };
const int kReplies[] = {codes::ReadBlock1, codes::ReadBlock2,    codes::ReadBlock3,   codes::Version,
                        codes::Status,     FirstStatus,          codes::DataRecord,   codes::Calibration,
                        codes::ReadBlock4, AlarmSlot,            ClearPages};

struct World {
    std::unique_ptr<MainModel> model[2];
    std::unique_ptr<PageSet> pages[2];
};

World &world()
{
    static World *w = [] {
        fuzz::setUp();
        PhoneBook::setDataDirectory(fuzz::scratchDir());
        auto *nw = new World;
        const int models[] = {ModelOrvelA, ModelOrvelB};
        for (int i = 0; i < 2; ++i) {
            nw->model[i] = std::make_unique<MainModel>(models[i]);
            nw->pages[i] = std::make_unique<PageSet>(*nw->model[i]);
        }
        return nw;
    }();
    return *w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    World &w = world();
    fuzz::Input in(data, size);
    const uint8_t choice = in.byte();
    const uint8_t flags = in.byte();
    const int i = flags & 1;
    MainModel &main = *w.model[i];
    Session &s = main.session();
    // The counts of the first status record, within what a logger has.
    s.profile().relayCount = (flags >> 1) % (DeviceProfile::MaxRelays + 1);
    s.profile().digitalCount = (flags >> 5) * 2;
    const int reply = kReplies[choice % std::size(kReplies)];
    const int variant = (choice >> 4) % 3;
    const QByteArray text = in.rest();
    switch (reply) {
    case FirstStatus: emit main.firstStatusAccepted(text); break;
    case ClearPages: emit main.pagesCleared(); break;
    // An AD and an IN slot.
    case AlarmSlot: s.replyRoutes().deliver(variant == 0 ? 19107 : 19141, text); break;
    case codes::DataRecord:
        // The query, or the download's records and its closing status record.
        w.pages[i]->dataRecord().setReplyFlow(variant == 0 ? DataRecordModel::Flow::Query : DataRecordModel::Flow::Download);
        s.replyRoutes().deliver(reply, text);
        break;
    default: s.replyRoutes().deliver(reply, text); break;
    }
    s.batchTable().clear();
    return 0;
}
