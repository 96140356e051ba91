#pragma once
// The logger the program was connected to last, per model: its link and its
// Connection (the phone book ID), kept once the logger was verified. The
// next start preselects it and offers to connect with one key.

#include <QByteArray>

namespace kaspen::ui::lastlogger {

struct Choice {
    int link = -1;      // -1: none kept
    QByteArray id;      // Connection No or Connect ID
};

Choice last(int modelCode);
void remember(int modelCode, int link, const QByteArray &id);

} // namespace kaspen::ui::lastlogger
