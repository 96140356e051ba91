/*
 * Writes and reads CSV cells so that a text survives the round trip. csvField puts a single quote
 * before formula-like text, then wraps a field holding a comma, quote, CR or LF in quotes with its
 * inner quotes doubled. csvRecords walks the bytes as a small state machine and hands each raw
 * cell to cellText, which takes that single quote away again. Both sides ask isCsvNumber, so a
 * number such as "-3" is never quoted on the way out nor stripped on the way in.
 */
#include "base/CsvField.h"

#include <QRegularExpression>

namespace kaspen {

bool isCsvNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text).hasMatch();
}

QByteArray csvField(const QString &text)
{
    QString cell = text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // "=SUM(A1)" becomes "'=SUM(A1)", while "-12.5" passes isCsvNumber and stays bare; an empty
    // text is never prefixed.
    if (!cell.isEmpty() && formulaStarts.contains(cell.at(0)) && !isCsvNumber(cell))
        cell.prepend(QLatin1Char('\''));
    QByteArray u = cell.toUtf8();
    if (u.contains(',') || u.contains('"') || u.contains('\r') || u.contains('\n')) {
        u.replace("\"", "\"\"");
        return '"' + u + '"';
    }
    return u;
}

namespace {

// The text of a cell as csvField was given it.
QString cellText(const QByteArray &raw)
{
    QString cell = QString::fromUtf8(raw);
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // Only a quote csvField could have added is removed: "'abc" keeps its quote because 'a' starts
    // no formula, and "'-5" keeps it because "-5" is a number csvField would never have prefixed.
    if (cell.size() > 1 && cell.at(0) == QLatin1Char('\'') && formulaStarts.contains(cell.at(1))
        && !isCsvNumber(cell.mid(1)))
        cell.remove(0, 1);
    return cell;
}

} // namespace

QList<QStringList> csvRecords(const QByteArray &text)
{
    QList<QStringList> records;
    QStringList fields;
    QByteArray cell;
    // quoted is true inside a quoted part; sawQuote marks that this cell already had one, so a
    // later quote is plain text; any marks a record with content, so ",\n" gives two empty fields
    // while a blank line gives no record.
    bool quoted = false, sawQuote = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (quoted) {
            if (c != '"') {
                cell += c;
            } else if (i + 1 < text.size() && text.at(i + 1) == '"') {
                cell += '"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        // A quote opens a quoted part only as the first character of a cell; elsewhere it is kept
        // as text.
        if (c == '"' && cell.isEmpty() && !sawQuote) {
            quoted = sawQuote = any = true;
        } else if (c == ',') {
            fields << cellText(cell);
            cell.clear();
            sawQuote = false;
            any = true;
        } else if (c == '\n' || c == '\r') {
            // CR LF counts as one line end, not as a line end followed by a blank line.
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
                ++i;
            if (any || !cell.isEmpty()) {
                fields << cellText(cell);
                records << fields;
            }
            fields.clear();
            cell.clear();
            sawQuote = any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // A text ending while still inside quotes is a record cut short and is dropped.
    if (!quoted && (any || !cell.isEmpty())) {
        fields << cellText(cell);
        records << fields;
    }
    return records;
}

} // namespace kaspen
