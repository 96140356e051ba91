#include "protocol/PasswordMask.h"

#include <QRegularExpression>

namespace kaspen {

QString maskedPassword()
{
    return QString(6, QChar(0x2022));
}

QString maskPasswords(const QString &text)
{
    // The password before "#" and a command code, at the start of the text
    // or of a line, or after a space, a comma, "=" or ">".
    static const QRegularExpression leading(QStringLiteral("(^|[\\s,=>])[^\\s#,:;]{6}(?=#[A-Z])"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression pair(QStringLiteral("PS:[^\\s,#;]{6},[^\\s,#;]{6}"));
    if (!text.contains(QLatin1Char('#')) && !text.contains(QLatin1String("PS:")))
        return text;
    QString out = text;
    const QString dots = maskedPassword();
    out.replace(pair, QStringLiteral("PS:") + dots + QLatin1Char(',') + dots);
    out.replace(leading, QStringLiteral("\\1") + dots);
    return out;
}

QByteArray maskPasswords(const QByteArray &utf8)
{
    return maskPasswords(QString::fromUtf8(utf8)).toUtf8();
}

} // namespace kaspen
