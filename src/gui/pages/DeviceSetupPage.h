/*
 * Declares the Device Setup page: a QWidget that keeps a pointer to a DeviceSetupModel given by
 * reference, so the model has to outlive the page. The private build, describeFields and refresh
 * steps are meant to fill the widget pointers below, which all start as null.
 */
#pragma once
// The Device Setup page (settings sheet page 0): thin widgets over
// DeviceSetupModel.


#include <QWidget>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kaspen {

class DeviceSetupModel;
class Session;

class DeviceSetupPage : public QWidget {
    Q_OBJECT
public:
    explicit DeviceSetupPage(DeviceSetupModel &model, QWidget *parent = nullptr);
    ~DeviceSetupPage() override;

    // Dereferences the stored pointer, so it returns the model passed to the constructor.
    DeviceSetupModel &model() { return *m_model; }


private:
    void build();
    void describeFields();
    void refresh();

    DeviceSetupModel *m_model;

    QLineEdit *m_stationId = nullptr;
    QLineEdit *m_enquiry = nullptr;
    QLineEdit *m_setup = nullptr;
    QLineEdit *m_dateTime = nullptr;
    QLabel *m_dateShown = nullptr;
    QComboBox *m_logging = nullptr;
    QGroupBox *m_ethernetGroup = nullptr;
    QComboBox *m_ethernetUpload = nullptr;
    QComboBox *m_smsUpload = nullptr;
    QLineEdit *m_controlCentre = nullptr;
    // Eight alarm phone fields, value-initialised to null so each slot reads null until a widget
    // is stored in it.
    std::array<QLineEdit *, 8> m_alarmPhones{};
    QLabel *m_gsmLamp = nullptr;
    QLabel *m_simLamp = nullptr;
    QProgressBar *m_signal = nullptr;
    QPlainTextEdit *m_info = nullptr;
};

} // namespace kaspen
