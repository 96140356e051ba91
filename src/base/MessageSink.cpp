/*
 * Keeps the program-wide sink pointer and a fallback sink that writes each box to standard error
 * and answers every question No. messages() reads the pointer on every call, so whatever
 * setMessageSink installed last takes effect at once.
 */
#include "base/MessageSink.h"

#include <cstdio>

namespace kaspen {

namespace {
class StderrSink : public MessageSink {
public:
    void show(MessageKind kind, const QString &text, const QString &caption) override
    {
        const char *tag = kind == MessageKind::Error ? "Error" : "Message";
        const QByteArray c = caption.toLocal8Bit();
        // An empty caption also drops its space: an Error with no caption prints "Error: text",
        // while a Standard box captioned "X" prints "Message X: text".
        std::fprintf(stderr, "%s%s%s: %s\n", tag, c.isEmpty() ? "" : " ", c.constData(), text.toLocal8Bit().constData());
    }
    bool confirm(const QString &, const QString &) override { return false; }
};

StderrSink g_default;
MessageSink *g_sink = nullptr;
} // namespace

MessageSink &messages()
{
    return g_sink ? *g_sink : g_default;
}

void setMessageSink(MessageSink *sink)
{
    g_sink = sink;
}

MessageSink *installedMessageSink()
{
    return g_sink;
}

QString applicationTitle()
{
    return QStringLiteral("KASPEN_Setup");
}

} // namespace kaspen
