/*
 * Turns the batch command table into a checklist table model and supplies the colours and password
 * rewriting its rows need. rebuild() makes each row from a code and its recorded text, rewriting
 * the text for the current Setup password. The file description and the shown description both
 * come from the text after its six-character password. Later calls change the status, result,
 * check state or text of single rows by position; the id given at build lets callers find a row
 * again after deletions. Colours depend on row position and the status column width on the row
 * count, so removals repaint every row and may widen the column.
 */
#include "pages/batch/BatchList.h"
#include "protocol/CommandCodes.h"

#include <algorithm>

namespace kaspen {

unsigned batchRowBackground(int row)
{
    // Row 0 is white, row 1 OddRow, row 2 white again.
    return row % 2 == 0 ? batchcolour::White : batchcolour::OddRow;
}

unsigned batchStatusColour(const QString &status)
{
    // Tested in this order; the last match wins.
    unsigned c = batchcolour::Black;
    if (status.contains(QLatin1String("Success")))
        c = batchcolour::Green;
    if (status.contains(QLatin1String("Fail")) || status.contains(QLatin1String("Error")))
        c = batchcolour::Red;
    // A status containing both "Error" and "Time Out" ends up blue.
    if (status.contains(QLatin1String("Time Out")))
        c = batchcolour::Blue;
    return c;
}

QByteArray withCurrentPassword(const QByteArray &text, const QByteArray &pw)
{
    if (pw.isEmpty())
        return text;
    // The first six bytes are taken as the password the text was made with.
    const QByteArray old = text.left(6);
    if (old == pw)
        return text;
    // The result is pw plus the 18 bytes after the old password, and anything past byte 24 is
    // dropped: "111111#PS:222222,333333#" with pw "999999" gives "999999#PS:222222,333333#".
    if (text.contains("#PS"))
        return pw + text.mid(6, 18);
    QByteArray out = pw;
    // Copying starts after the old password, since pw is already in out.
    qsizetype i = old.size();
    while (i < text.size()) {
        // Another command of the same text starts here: "#" old "#".
        if (!old.isEmpty() && text[i - 1] == '#' && text.mid(i, old.size()) == old && i + old.size() < text.size()
            && text[i + old.size()] == '#') {
            // With old "111111" and pw "999999", "111111#A:1#111111#B:2#" becomes
            // "999999#A:1#999999#B:2#"; "#111111" not followed by '#' is kept.
            out += pw;
            i += old.size();
            continue;
        }
        out += text[i];
        ++i;
    }
    return out;
}

BatchListModel::BatchListModel(QObject *parent) : QAbstractTableModel(parent) {}

int BatchListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BatchListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BatchListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const BatchRow &r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColNumber: return QString::fromLatin1(r.number);
        case ColStatus: return r.status;
        case ColText: return QString::fromLocal8Bit(r.text);
        case ColCode: return QString::number(r.code);
        case ColObject: return r.shownObject;
        case ColParameters: return r.shownParameters;
        }
        return {};
    case Qt::ToolTipRole:
        // The whole text, where the column is too narrow for it.
        if (index.column() == ColParameters)
            return r.shownParameters;
        return {};
    case Qt::CheckStateRole:
        if (index.column() == ColNumber)
            return r.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    // A plain 0xRRGGBB number; the view turns it into a colour.
    case BackgroundRgbRole:
        return batchRowBackground(index.row());
    case ForegroundRgbRole:
        if (index.column() == ColStatus)
            return batchStatusColour(r.status);
        // The hidden columns are painted in the row's background colour.
        if (index.column() == ColText || index.column() == ColCode)
            return batchRowBackground(index.row());
        return batchcolour::Black;
    }
    return {};
}

QVariant BatchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColNumber: return QStringLiteral("No.");
    case ColStatus: return QStringLiteral("Status");
    case ColObject: return QStringLiteral("Object");
    case ColParameters: return QStringLiteral("Parameters");
    }
    // The hidden Text and Code columns get an empty header.
    return QString();
}

Qt::ItemFlags BatchListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColNumber)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool BatchListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != ColNumber)
        return false;
    // A value other than Qt::Checked, PartiallyChecked included, unchecks the row.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

void BatchListModel::rebuild(const std::vector<std::pair<int, QByteArray>> &entries, const QByteArray &pw, bool band, bool c)
{
    beginResetModel();
    m_rows.clear();
    int width = WideStatus;
    for (const auto &[code, recorded] : entries) {
        // Skipped entries take no number, so the numbers stay consecutive.
        if (recorded.isEmpty() || (code == codes::GsmBand && !band))
            continue;
        BatchRow r;
        // m_nextId is never reset, not even by clearRows, so an id from an earlier build never
        // matches a new row and rowOfId gives -1 for it.
        r.id = m_nextId++;
        r.text = withCurrentPassword(recorded, pw);
        r.code = code;
        // Numbered from the count after skips and padded to two digits: the 9th row is "09" and
        // the 100th is "100".
        r.number = QByteArray::number(qlonglong(m_rows.size() + 1)).rightJustified(2, '0');
        // Both descriptions are taken from the text after its password, that is after byte 6.
        const CommandDescription d = describeCommand(code, r.text.mid(6));
        r.object = d.object;
        r.parameters = d.parameters;
        const ShownCommand shown = showCommand(code, r.text.mid(6));
        r.shownObject = shown.object;
        r.shownParameters = shown.parameters;
        r.checked = c;
        m_rows.push_back(std::move(r));
        // A list of 32 or more rows narrows the status column. The width is set after
        // endResetModel, so the signal fires at most once per rebuild.
        if (m_rows.size() >= 32)
            width = NarrowStatus;
    }
    endResetModel();
    setStatusWidth(width);
}

void BatchListModel::clearRows()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
    setStatusWidth(WideStatus);
}

void BatchListModel::removeRowList(QList<int> rows)
{
    // Removing from the highest index first keeps the lower indexes valid: {1, 3, 3} removes row
    // 3, then row 1.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows) {
        if (r < 0 || r >= int(m_rows.size()))
            continue;
        beginRemoveRows(QModelIndex(), r, r);
        m_rows.erase(m_rows.begin() + r);
        endRemoveRows();
    }
    // The column widens below 30 rows but rebuild narrows it only at 32, so a list cut down to 30
    // or 31 rows stays narrow.
    if (m_rows.size() < 30)
        setStatusWidth(WideStatus);
    // Row colours go by position.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

void BatchListModel::setAllChecked(bool checked)
{
    for (auto &r : m_rows)
        r.checked = checked;
    if (!m_rows.empty())
        emit dataChanged(index(0, ColNumber), index(int(m_rows.size()) - 1, ColNumber), {Qt::CheckStateRole});
}

void BatchListModel::setChecked(int row, bool checked)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    m_rows[size_t(row)].checked = checked;
    emit dataChanged(index(row, ColNumber), index(row, ColNumber), {Qt::CheckStateRole});
}

int BatchListModel::rowOfId(int id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return int(i);
    return -1;
}

void BatchListModel::setStatus(int r, const QString &status)
{
    if (r < 0 || r >= int(m_rows.size()))
        return;
    m_rows[size_t(r)].status = status;
    // Any plain status clears the result. setResult relies on this order and sets the result
    // afterwards.
    m_rows[size_t(r)].result = BatchRow::NoResult;
    emit dataChanged(index(r, ColStatus), index(r, ColStatus));
}

void BatchListModel::setResult(int r, int result, const QString &status)
{
    setStatus(r, status);
    if (r >= 0 && r < int(m_rows.size()))
        m_rows[size_t(r)].result = result;
}

void BatchListModel::setTextAndParameters(int r, const QByteArray &text, const QByteArray &parameters)
{
    if (r < 0 || r >= int(m_rows.size()))
        return;
    BatchRow &row = m_rows[size_t(r)];
    row.text = text;
    row.parameters = parameters;
    // The parameters are stored as given, while the shown parameters are recomputed from the new
    // text; the object is left unchanged.
    row.shownParameters = showCommand(row.code, text.mid(6)).parameters;
    emit dataChanged(index(r, ColText), index(r, ColParameters));
}

void BatchListModel::setStatusWidth(int w)
{
    // statusWidthChanged is emitted only when the width actually changes.
    if (w == m_statusWidth)
        return;
    m_statusWidth = w;
    emit statusWidthChanged(w);
}

} // namespace kaspen
