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
    if (!cell.isEmpty() && formulaStarts.contains(cell.at(0)) && !isCsvNumber(cell))
        cell.prepend(QLatin1Char('\''));
    QByteArray u = cell.toUtf8();
    if (u.contains(',') || u.contains('"') || u.contains('\r') || u.contains('\n')) {
        u.replace("\"", "\"\"");
        return '"' + u + '"';
    }
    return u;
}

} // namespace kaspen
