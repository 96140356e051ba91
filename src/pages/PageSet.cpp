#include "pages/PageSet.h"

#include "pages/alarms/AlarmMessageModel.h"
#include "protocol/AlarmSlots.h"
#include "pages/batch/BackupRun.h"
#include "pages/batch/BatchSetupModel.h"
#include "pages/batch/CompareRun.h"
#include "pages/channels/AnalogChannelModel.h"
#include "pages/channels/DigitalChannelModel.h"
#include "pages/datarecord/DataRecordModel.h"
#include "pages/device/DeviceSetupModel.h"
#include "pages/device/RelayOutputModel.h"
#include "pages/ethernet/EthernetSettingModel.h"
#include "pages/phonebook/PhoneBookModel.h"
#include "session/MainModel.h"

namespace kaspen {

PageSet::PageSet(MainModel &main, QObject *parent) : QObject(parent), m_main(main)
{
    Session &session = main.session();
    m_deviceSetup = std::make_unique<DeviceSetupModel>(session);
    m_analogChannel = std::make_unique<AnalogChannelModel>(session);
    m_digitalChannel = std::make_unique<DigitalChannelModel>(session);
    m_relayOutput = std::make_unique<RelayOutputModel>(session);
    m_adAlarm = std::make_unique<AlarmMessageModel>(session, AlarmPage::Ad);
    m_inAlarm = std::make_unique<AlarmMessageModel>(session, AlarmPage::In);
    m_dataRecord = std::make_unique<DataRecordModel>(session);
    m_batchSetup = std::make_unique<BatchSetupModel>(session);
    m_phoneBook = std::make_unique<PhoneBookModel>(session);
    m_ethernetSetting = std::make_unique<EthernetSettingModel>(main.ethernetModules());
    m_compareRun = std::make_unique<CompareRun>(main);
    m_backupRun = std::make_unique<BackupRun>(*this);
    wireSharedEvents();
}

PageSet::~PageSet()
{
    // A batch still running keeps its record as Batch Setup goes, and the
    // page that shows it looks at the other models then (Compare with
    // Logger): it goes first, while they are all there.
    m_batchSetup.reset();
}

void PageSet::wireSharedEvents()
{
    MainModel &main = m_main;
    // The first status record: the pages whose rows follow the logger's channels.
    connect(&main, &MainModel::firstStatusAccepted, m_analogChannel.get(), &AnalogChannelModel::rebuildChannels);
    connect(&main, &MainModel::firstStatusAccepted, m_digitalChannel.get(), &DigitalChannelModel::rebuild);
    connect(&main, &MainModel::firstStatusAccepted, m_relayOutput.get(), &RelayOutputModel::rebuild);

    // Clear: every page but Batch Setup and the phone book.
    connect(&main, &MainModel::pagesCleared, m_deviceSetup.get(), &DeviceSetupModel::clear);
    connect(&main, &MainModel::pagesCleared, m_analogChannel.get(), &AnalogChannelModel::clear);
    connect(&main, &MainModel::pagesCleared, m_digitalChannel.get(), &DigitalChannelModel::clear);
    connect(&main, &MainModel::pagesCleared, m_relayOutput.get(), &RelayOutputModel::clear);
    connect(&main, &MainModel::pagesCleared, m_adAlarm.get(), &AlarmMessageModel::clear);
    connect(&main, &MainModel::pagesCleared, m_inAlarm.get(), &AlarmMessageModel::clear);
    connect(&main, &MainModel::pagesCleared, m_dataRecord.get(), &DataRecordModel::clear);
    connect(&main, &MainModel::pagesCleared, m_ethernetSetting.get(), &EthernetSettingModel::clearFields);

    // The phone book page follows the books and the link.
    connect(&main, &MainModel::phoneBookChanged, m_phoneBook.get(), &PhoneBookModel::bookChanged);
    connect(&main, &MainModel::linkChanged, m_phoneBook.get(), &PhoneBookModel::followLink);

    // The Batch Setup page: the link, the "Batch" button, a row's end, Init.
    BatchSetupModel *batch = m_batchSetup.get();
    connect(&main, &MainModel::linkChanged, batch, &BatchSetupModel::linkChanged);
    connect(&main, &MainModel::batchListRequested, batch, [batch] { batch->listTable(true); });
    connect(&main.exchange(), &CommandExchange::batchCommandFinished, batch, &BatchSetupModel::commandFinished);
    connect(&main, &MainModel::initConfirmed, batch, &BatchSetupModel::runInitialisation);

    // The Ethernet Setting page is locked while a logger is connected over Ethernet.
    connect(&main.ethernet(), &EthernetConnection::ethernetPageLocked, m_ethernetSetting.get(),
            &EthernetSettingModel::setLocked);

    // An exchange that ended without its reply ends a calibration step, and
    // leaves a download waiting for Cancel.
    connect(&main, &MainModel::exchangeFinished, m_analogChannel.get(),
            [this](int code, int result) { m_analogChannel->exchangeFinished(code, result); });
    connect(&main, &MainModel::exchangeFinished, m_dataRecord.get(),
            [this](int code, int result) { m_dataRecord->exchangeFinished(code, result); });
}

AlarmMessageModel *PageSet::alarmModelOf(int slot, int *row, int *column)
{
    AlarmPage page;
    if (!alarmslots::locate(slot, &page, row, column))
        return nullptr;
    return page == AlarmPage::Ad ? m_adAlarm.get() : m_inAlarm.get();
}

} // namespace kaspen
