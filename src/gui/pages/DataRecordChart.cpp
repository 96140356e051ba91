/*
 * Plots the data record model's rows as line series against one date-time axis. rebuild() discards
 * every series and group axis, groups the model's columns by unit, makes one series per charted
 * column in column order, gives each numeric group a value axis (alternating left and right) and
 * the on/off group a category axis of lanes, then plots every row through addRows. addRows plots
 * only rows past m_plotted, so overlapping calls add no duplicate points, and each call refits the
 * axes from the running time span and the per-axis extents. RecordChartView handles the zoom
 * gestures itself and asks the chart, through zoomResetRequested, to show everything again.
 * exportImage renders the view into memory and then writes the file in one call.
 */
#include "gui/pages/DataRecordChart.h"
#include "pages/datarecord/ChannelUnits.h"
#include "pages/datarecord/DataRecordModel.h"
#include "base/DurableFile.h"

#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QCursor>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>

namespace kaspen {

namespace {
// The logger's wall clock shown as it is, whatever the computer's zone.
qint64 axisTime(const QDateTime &wall)
{
    // Rebuilds the time as a local date and time, so the axis, which shows local time, displays
    // the logger's clock digits unchanged; hoverText converts back in the same local zone.
    return QDateTime(wall.date(), wall.time(), Qt::LocalTime).toMSecsSinceEpoch();
}

// Colours far enough apart to tell a dozen lines from each other.
QColor seriesColour(int i)
{
    static const QRgb colours[] = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b,
                                   0xe377c2, 0x17becf, 0xbcbd22, 0x7f7f7f, 0x393b79, 0xad494a};
    // The index wraps, so the thirteenth series (i = 12) takes the first colour again.
    return QColor(colours[i % int(std::size(colours))]);
}

// A drag smaller than this is a click, not a rectangle to zoom into.
constexpr int MinimumBand = 6;
} // namespace

// ---- the view ------------------------------------------------------------

RecordChartView::RecordChartView(QChart *chart, QWidget *parent) : QChartView(chart, parent)
{
    // The built-in band is off so that this class's own band, which ignores small drags, does the
    // zooming.
    setRubberBand(QChartView::NoRubberBand); // ours: a click never zooms
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
}

void RecordChartView::mousePressEvent(QMouseEvent *event)
{
    // A band starts only inside the plot area, so presses on the legend or the axes never start
    // one.
    if (event->button() == Qt::LeftButton && chart()->plotArea().contains(event->position())) {
        m_origin = event->position().toPoint();
        m_dragging = true;
        m_band->setGeometry(QRect(m_origin, QSize()));
        m_band->show();
    }
    QChartView::mousePressEvent(event); // the legend's markers take their clicks
}

void RecordChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        m_band->setGeometry(QRect(m_origin, event->position().toPoint()).normalized());
    QChartView::mouseMoveEvent(event);
}

void RecordChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        m_band->hide();
        const QRect r = QRect(m_origin, event->position().toPoint()).normalized();
        // Both sides must reach MinimumBand: a 10 by 4 pixel drag counts as a click. The band is
        // clipped to the plot area before zooming.
        if (r.width() >= MinimumBand && r.height() >= MinimumBand)
            chart()->zoomIn(QRectF(r).intersected(chart()->plotArea()));
    }
    QChartView::mouseReleaseEvent(event);
}

void RecordChartView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A left double click cancels the drag the first press began and skips the base handler.
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        m_band->hide();
        emit zoomResetRequested();
        return;
    }
    QChartView::mouseDoubleClickEvent(event);
}

void RecordChartView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal wheel turn is ignored so the event can go on to the parent.
    if (delta == 0) {
        event->ignore();
        return;
    }
    // Zoom around the pointer: what is under it stays under it.
    const QRectF area = chart()->plotArea();
    QPointF c = event->position();
    if (!area.contains(c))
        c = area.center();
    // Below 1 the rectangle shrinks (zoom in), above 1 it grows. Example: plot left 100, width
    // 400, pointer at 300, f 0.8 gives left 140, width 320; the pointer stays at the same
    // fraction, 0.5, of the width.
    const double f = delta > 0 ? 0.8 : 1.25;
    chart()->zoomIn(QRectF(c.x() - (c.x() - area.left()) * f, c.y() - (c.y() - area.top()) * f, area.width() * f,
                           area.height() * f));
    event->accept();
}

// ---- the chart -----------------------------------------------------------

DataRecordChart::DataRecordChart(const DataRecordModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_chart->legend()->setShowToolTips(true);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    // The time axis is not put in m_axes, so rebuild never removes it and every series attaches to
    // this one object.
    m_time = new QDateTimeAxis;
    m_time->setFormat(QStringLiteral("MM/dd hh:mm"));
    m_time->setTitleText(QStringLiteral("Time"));
    m_chart->addAxis(m_time, Qt::AlignBottom);
    m_view = new RecordChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setAccessibleName(QStringLiteral("Chart"));
    m_view->setToolTip(QStringLiteral("Drag a rectangle or turn the wheel to zoom; double-click to see every record. "
                                      "Click a legend entry to hide or show its line."));
    // A reset goes to showAll, which also refits the axes to the plotted data.
    connect(m_view, &RecordChartView::zoomResetRequested, this, &DataRecordChart::showAll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    rebuild();
}

QString DataRecordChart::hoverText(const QString &series, qint64 msecs, double value)
{
    // msecs is read in the local zone, matching axisTime, so the tip shows the logger's own clock.
    return QStringLiteral("%1\n%2\n%3")
        .arg(series, QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")))
        .arg(value);
}

QList<QLineSeries *> DataRecordChart::seriesList() const
{
    QList<QLineSeries *> out;
    for (QAbstractSeries *s : m_chart->series())
        out << static_cast<QLineSeries *>(s);
    return out;
}

QAbstractAxis *DataRecordChart::axisOf(QLineSeries *series) const
{
    // Returns the first vertical axis; the time axis is horizontal and is skipped. Null when the
    // series has none.
    for (QAbstractAxis *a : series->attachedAxes()) {
        if (a->orientation() == Qt::Vertical)
            return a;
    }
    return nullptr;
}

void DataRecordChart::toggleSeries(QLineSeries *s)
{
    s->setVisible(!s->isVisible());
    const QList<QLegendMarker *> markers = m_chart->legend()->markers(s);
    for (QLegendMarker *marker : markers) {
        // Hiding a series also hides its legend marker, so the marker is shown again to stay
        // clickable for showing the line.
        marker->setVisible(true); // a hidden series keeps its entry, struck out
        QFont f = marker->font();
        f.setStrikeOut(!s->isVisible());
        marker->setFont(f);
        QColor c = marker->labelBrush().color();
        // A hidden series' label is dimmed to 40% opacity.
        c.setAlphaF(s->isVisible() ? 1.0 : 0.4);
        marker->setLabelBrush(c);
    }
}

void DataRecordChart::buildLanes(const QList<int> &columns)
{
    // One band per input or relay, labelled with its column title at its "on" level.
    m_lanes = new QCategoryAxis;
    m_lanes->setTitleText(channelunits::lanesTitle());
    m_lanes->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_lanes->setGridLineVisible(false);
    m_chart->addAxis(m_lanes, Qt::AlignRight);
    m_axes.append(m_lanes);
    // Lane n sits at 2n (off) and 2n + 1 (on). Three lanes give offsets 0, 2, 4, labels at 1, 3, 5
    // and a range of -0.5 to 5.5.
    int lane = 0;
    for (int c : columns) {
        QLineSeries *s = m_series.value(c);
        s->attachAxis(m_lanes);
        QPen pen = s->pen();
        pen.setStyle(Qt::DashLine);
        s->setPen(pen);
        // An entry here marks a series as a lane; addPoint and the hover tip both test for it.
        m_laneOffset.insert(s, 2 * lane);
        m_lanes->append(s->name(), 2 * lane + 1);
        ++lane;
    }
    m_lanes->setStartValue(-0.5);
    // With no lane columns the range is still -0.5 to 1.5.
    m_lanes->setRange(-0.5, std::max(1, 2 * lane) - 0.5);
}

void DataRecordChart::rebuild()
{
    // Zoom is reset before the axes go; m_plotted returns to 0 so the addRows at the end replots
    // every row.
    m_chart->zoomReset();
    m_chart->removeAllSeries();
    for (QAbstractAxis *a : std::as_const(m_axes)) {
        // removeAxis does not delete the axis, so it is deleted here.
        m_chart->removeAxis(a);
        delete a;
    }
    m_axes.clear();
    m_lanes = nullptr;
    m_series.clear();
    m_laneOffset.clear();
    m_extent.clear();
    m_anyTime = false;
    m_plotted = 0;
    const auto &columns = m_model.columns();
    const QList<channelunits::SeriesGroup> groups = channelunits::groupByUnit(columns);
    // The series in column order (the legend reads as the list does).
    QList<int> charted;
    for (const auto &g : groups)
        charted += g.columns;
    // Sorted so the legend and the colours follow column order rather than group order.
    std::sort(charted.begin(), charted.end());
    for (int c : charted) {
        auto *s = new QLineSeries;
        s->setName(columns.at(c).title);
        m_chart->addSeries(s);
        s->setColor(seriesColour(int(m_series.size())));
        s->attachAxis(m_time);
        connect(s, &QLineSeries::hovered, this, [this, s](const QPointF &p, bool state) {
            if (!state) {
                QToolTip::hideText();
                return;
            }
            // A lane point's y includes its offset; subtracting it shows 0 or 1. Lane 2, y 5 shows
            // 1.
            const double v = m_laneOffset.contains(s) ? p.y() - m_laneOffset.value(s) : p.y();
            QToolTip::showText(QCursor::pos(), hoverText(s->name(), qint64(p.x()), v), m_view);
        });
        m_series.insert(c, s);
    }
    // One axis per quantity, left and right in turn.
    int side = 0;
    for (const auto &g : groups) {
        if (g.lanes) {
            buildLanes(g.columns);
            continue;
        }
        auto *axis = new QValueAxis;
        axis->setTitleText(g.quantity.title());
        // side counts value axes only; the lanes' axis always goes on the right.
        m_chart->addAxis(axis, side++ % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
        m_axes.append(axis);
        m_extent.insert(axis, Extent{});
        // The axis takes the colour of its group's first series, so the axis can be matched to its
        // lines.
        const QColor colour = m_series.value(g.columns.first())->color();
        axis->setLinePenColor(colour);
        axis->setTitleBrush(colour);
        for (int c : g.columns)
            m_series.value(c)->attachAxis(axis);
    }
    // Markers are connected once every series is added, so each legend entry is covered.
    for (QLegendMarker *marker : m_chart->legend()->markers()) {
        auto *s = static_cast<QLineSeries *>(marker->series());
        connect(marker, &QLegendMarker::clicked, this, [this, s] { toggleSeries(s); });
    }
    addRows(0, int(m_model.rows().size()));
}

void DataRecordChart::addPoint(int column, QLineSeries *s, int row)
{
    const DataRecordModel::Row &r = m_model.rows().at(row);
    // Rows without a valid time, and cells that are not numbers, add no point to this series.
    if (!r.when.isValid())
        return;
    bool ok = false;
    const double v = m_model.cell(row, column).toDouble(&ok);
    if (!ok)
        return;
    const qint64 t = axisTime(r.when);
    if (m_laneOffset.contains(s)) {
        // Any nonzero value counts as on.
        const double y = m_laneOffset.value(s) + (v != 0 ? 1.0 : 0.0);
        // The previous level is repeated at the new time first, so the line rises vertically: (t1,
        // 0) then (t2, 0) and (t2, 1).
        if (s->count() > 0)
            s->append(double(t), s->at(s->count() - 1).y()); // a step, not a slope
        s->append(double(t), y);
        // Lane points leave the extents alone; the lanes' axis keeps its fixed range.
        return;
    }
    s->append(double(t), v);
    auto *axis = qobject_cast<QValueAxis *>(axisOf(s));
    if (!axis)
        return;
    Extent &e = m_extent[axis];
    // The first value seeds both min and max.
    e.min = e.any ? std::min(e.min, v) : v;
    e.max = e.any ? std::max(e.max, v) : v;
    e.any = true;
}

void DataRecordChart::addRows(int first, int count)
{
    // Rows already plotted (a rebuild took them) are not plotted twice.
    const int end = std::min(first + count, int(m_model.rows().size()));
    first = std::max(first, m_plotted);
    count = std::max(0, end - first);
    m_plotted = std::max(m_plotted, end);
    for (int row = first; row < first + count && row < m_model.rows().size(); ++row) {
        const DataRecordModel::Row &r = m_model.rows().at(row);
        if (r.when.isValid()) {
            const qint64 t = axisTime(r.when);
            if (!m_anyTime || t < m_first)
                m_first = t;
            if (!m_anyTime || t > m_last)
                m_last = t;
            m_anyTime = true;
        }
        for (auto it = m_series.cbegin(); it != m_series.cend(); ++it)
            addPoint(it.key(), it.value(), row);
    }
    fitAxes();
}

void DataRecordChart::fitAxes()
{
    // With no timed row the axis shows the hour up to now.
    if (!m_anyTime) {
        const QDateTime now = QDateTime::currentDateTime();
        m_time->setRange(now.addSecs(-3600), now);
    } else {
        // A span of at least one minute keeps a single record from giving an empty range.
        const qint64 span = std::max<qint64>(m_last - m_first, 60000);
        m_time->setRange(QDateTime::fromMSecsSinceEpoch(m_first), QDateTime::fromMSecsSinceEpoch(m_first + span));
        // Spans over two days show dates only.
        m_time->setFormat(span > 2 * 86400000LL ? QStringLiteral("MM/dd") : QStringLiteral("MM/dd hh:mm"));
    }
    for (auto it = m_extent.cbegin(); it != m_extent.cend(); ++it) {
        const Extent &e = it.value();
        // An axis without values shows 0 to 1.
        if (!e.any) {
            it.key()->setRange(0, 1);
            continue;
        }
        // Padding is 5% of the spread, at least 0.5: values 20 to 30 give 19.5 to 30.5 before nice
        // numbers are applied.
        const double pad = std::max((e.max - e.min) * 0.05, 0.5);
        it.key()->setRange(e.min - pad, e.max + pad);
        it.key()->applyNiceNumbers();
    }
}

void DataRecordChart::showAll()
{
    // Zooming rewrites the axes' ranges, so they are fitted again after the reset.
    m_chart->zoomReset();
    fitAxes();
}

bool DataRecordChart::exportImage(const QString &path, QString *error) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Each side is at least 640 by 400, whatever the view's size.
    const QSize size = m_view->size().expandedTo(QSize(640, 400));
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Data records"));
        QPainter painter(&svg);
        // The painter ends as the block closes, finishing the SVG before the buffer is closed.
        m_view->render(&painter, QRectF(QPointF(0, 0), size), m_view->rect());
    } else {
        QImage image(size, QImage::Format_ARGB32);
        // The image is filled white first so the uncovered background is opaque.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        m_view->render(&painter, QRectF(QPointF(0, 0), size), m_view->rect());
        // Drawing is ended before the image is encoded.
        painter.end();
        if (!image.save(&buffer, "PNG")) {
            *error = QStringLiteral("the image could not be made");
            return false;
        }
    }
    buffer.close();
    // The file is written only after the whole image exists in memory.
    return writeFileDurably(path, bytes, error);
}

} // namespace kaspen
