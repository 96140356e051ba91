#pragma once
// The page models of one connection, created once for both front-ends: the
// main window builds its widget pages over them, kaspen-cli drives them
// directly. Each model takes the replies to its own command codes from the
// reply intake; what concerns several pages at once (the first status
// record, Clear, a changed book or link, Init, the end of a batch row, the
// Ethernet lock) is wired here, in one place.

#include <QObject>

#include <memory>

namespace kaspen {

class AlarmMessageModel;
class AnalogChannelModel;
class BackupRun;
class BatchSetupModel;
class CompareRun;
class DataRecordModel;
class DeviceSetupModel;
class DigitalChannelModel;
class EthernetSettingModel;
class MainModel;
class PhoneBookModel;
class RelayOutputModel;

class PageSet : public QObject {
    Q_OBJECT
public:
    explicit PageSet(MainModel &main, QObject *parent = nullptr);
    ~PageSet() override;

    MainModel &main() { return m_main; }

    DeviceSetupModel &deviceSetup() { return *m_deviceSetup; }
    AnalogChannelModel &analogChannel() { return *m_analogChannel; }
    DigitalChannelModel &digitalChannel() { return *m_digitalChannel; }
    RelayOutputModel &relayOutput() { return *m_relayOutput; }
    AlarmMessageModel &adAlarmMessage() { return *m_adAlarm; }
    AlarmMessageModel &inAlarmMessage() { return *m_inAlarm; }
    DataRecordModel &dataRecord() { return *m_dataRecord; }
    BatchSetupModel &batchSetup() { return *m_batchSetup; }
    PhoneBookModel &phoneBook() { return *m_phoneBook; }
    EthernetSettingModel &ethernetSetting() { return *m_ethernetSetting; }
    // Compare with Logger: the reads the file's rows need.
    CompareRun &compareRun() { return *m_compareRun; }
    // Back up Logger (the window) and kaspen-cli backup.
    BackupRun &backupRun() { return *m_backupRun; }

    // The page model that holds message slot NN (AD or IN Alarm Message),
    // with the slot's row and column; null for a number that is no slot.
    AlarmMessageModel *alarmModelOf(int slot, int *row, int *column);

private:
    void wireSharedEvents();

    MainModel &m_main;
    // In the order the pages take a reply they share (Device Setup before
    // Relay Output for "#1", Analog before Digital/Pulse for "#2").
    std::unique_ptr<DeviceSetupModel> m_deviceSetup;
    std::unique_ptr<AnalogChannelModel> m_analogChannel;
    std::unique_ptr<DigitalChannelModel> m_digitalChannel;
    std::unique_ptr<RelayOutputModel> m_relayOutput;
    std::unique_ptr<AlarmMessageModel> m_adAlarm;
    std::unique_ptr<AlarmMessageModel> m_inAlarm;
    std::unique_ptr<DataRecordModel> m_dataRecord;
    std::unique_ptr<BatchSetupModel> m_batchSetup;
    std::unique_ptr<PhoneBookModel> m_phoneBook;
    std::unique_ptr<EthernetSettingModel> m_ethernetSetting;
    std::unique_ptr<CompareRun> m_compareRun;
    std::unique_ptr<BackupRun> m_backupRun;
};

} // namespace kaspen
