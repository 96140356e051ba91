#pragma once
// A chart of the Data Record page's result list against the records' times:
// one line per analog channel, named by its column title, on one axis per
// quantity (Humidity %RH, Temperature °C, Analog input mA, ...; see
// pages/datarecord/ChannelUnits.h), and the digital inputs and relay outputs
// as on/off lanes on an axis of their own. A click on a legend entry hides
// or shows its series; dragging a rectangle or the wheel zooms, a double
// click shows everything again; hovering a line tells its value. The chart
// exports as PNG or SVG.

#include <QChartView>
#include <QHash>
#include <QWidget>

class QAbstractAxis;
class QCategoryAxis;
class QChart;
class QDateTimeAxis;
class QLineSeries;
class QRubberBand;
class QValueAxis;

namespace kaspen {

class DataRecordModel;

// The chart's view: rubber-band and wheel zoom, double click to see all.
class RecordChartView : public QChartView {
    Q_OBJECT
public:
    explicit RecordChartView(QChart *chart, QWidget *parent = nullptr);

signals:
    void zoomResetRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QRubberBand *m_band = nullptr;
    QPoint m_origin;
    bool m_dragging = false;
};

class DataRecordChart : public QWidget {
    Q_OBJECT
public:
    explicit DataRecordChart(const DataRecordModel &model, QWidget *parent = nullptr);

    // Everything again (the list was reset or got columns).
    void rebuild();
    // Rows first ... first + count - 1 were added.
    void addRows(int first, int count);

    QList<QLineSeries *> seriesList() const;
    QChartView *view() const { return m_view; }
    QChart *chart() const { return m_chart; }
    // The vertical axes, one per group of series, in the groups' order.
    QList<QAbstractAxis *> valueAxes() const { return m_axes; }
    // The vertical axis a series is drawn against.
    QAbstractAxis *axisOf(QLineSeries *series) const;
    // What a click on the series' legend entry does.
    void toggleSeries(QLineSeries *series);
    // Every record in view again (a double click).
    void showAll();
    // The text the hover tip shows for a point of a series.
    static QString hoverText(const QString &series, qint64 msecs, double value);

    // The chart as it is shown, as an SVG drawing when path ends in ".svg"
    // (any case), else as a PNG image; written crash-safe. False with the
    // reason in *error.
    bool exportImage(const QString &path, QString *error) const;

private:
    void addPoint(int column, QLineSeries *s, int row);
    void fitAxes();
    void buildLanes(const QList<int> &columns);

    const DataRecordModel &m_model;
    RecordChartView *m_view;
    QChart *m_chart;
    QDateTimeAxis *m_time;
    QList<QAbstractAxis *> m_axes;          // by group
    QCategoryAxis *m_lanes = nullptr;       // the lanes group's axis
    QHash<int, QLineSeries *> m_series;     // by column
    QHash<QLineSeries *, int> m_laneOffset; // lanes: the lane's "off" level
    struct Extent {
        double min = 0, max = 0;
        bool any = false;
    };
    QHash<QValueAxis *, Extent> m_extent;
    qint64 m_first = 0, m_last = 0;
    bool m_anyTime = false;
    int m_plotted = 0; // rows of the model in the series
};

} // namespace kaspen
