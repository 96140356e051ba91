#pragma once
// Tests that need a phone book use one in their own scratch directory.

#include "records/PhoneBook.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace kaspen::test {

// Makes dir the data directory of every phone book made from now on (a
// session's too) and removes both book files there.
inline void emptyPhoneBook(const QString &dir)
{
    PhoneBook::setDataDirectory(dir);
    const PhoneBook book(dir);
    QFile::remove(book.gsmBookPath());
    QFile::remove(book.ethernetBookPath());
}

// A scratch directory that is the data directory of every phone book made
// after it: declare it before the session that uses it.
struct ScratchBooks {
    QTemporaryDir dir;
    ScratchBooks() { emptyPhoneBook(dir.path()); }
    QString path() const { return dir.path(); }
    QString filePath(const QString &name) const { return dir.filePath(name); }
};

} // namespace kaspen::test
