/*
 * Declares a Qt page widget that shows and edits an AnalogChannelModel, which it holds by pointer
 * from a constructor reference. The per-sensor editors are kept in fixed arrays of eight, indexed
 * by sensor. Each limit edit is recorded with the LimitField and sensor it stands for. The
 * humidity, channel and analog-mode controls have their own pointers, and the table and channel
 * box are exposed to outside callers.
 */
#pragma once
// The Analog Channel page (settings sheet page 1): thin widgets over
// AnalogChannelModel.

#include "pages/channels/FieldRules.h"

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kaspen {

class AnalogChannelModel;
class Session;

class AnalogChannelPage : public QWidget {
    Q_OBJECT
public:
    explicit AnalogChannelPage(AnalogChannelModel &model, QWidget *parent = nullptr);
    ~AnalogChannelPage() override;

    AnalogChannelModel &model() { return *m_model; }


    // Row colours of the analog channel table.
    static QColor rowBackground(int row);

    QTableWidget *table() const { return m_table; }
    QComboBox *channelBox() const { return m_channel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Pairs one limit line edit with the LimitField and sensor index it represents, so one list
    // can serve every limit edit on the page.
    struct LimitBinding {
        QLineEdit *edit;
        LimitField field;
        int sensor;
    };
    void build();
    void rebuildTable();
    void refresh();
    QLineEdit *limitEdit(QWidget *parent, LimitField field, int sensor, bool limited);
    // The limit edit with its unit after it, for the layout.
    QWidget *limitCell(QWidget *parent, LimitField field, int sensor, bool limited);
    QComboBox *modeList(QWidget *parent, const QString &name, std::function<void(int)> chosen);

    AnalogChannelModel *m_model;
    std::vector<LimitBinding> m_limits;
    // Indexed by sensor from 0 to 7; the {} initialiser makes every slot null until the widgets
    // are created.
    std::array<QComboBox *, 8> m_sensorModes{};
    std::array<QLineEdit *, 8> m_delays{};
    std::array<QLineEdit *, 8> m_serials{};
    QComboBox *m_humidityMode = nullptr;
    QLineEdit *m_humidityUpper = nullptr;
    QLineEdit *m_humidityLower = nullptr;
    QLineEdit *m_humidityZero = nullptr;
    QComboBox *m_channel = nullptr;
    QComboBox *m_analogMode = nullptr;
    QTableWidget *m_table = nullptr;
};

} // namespace kaspen
