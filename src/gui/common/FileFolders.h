#pragma once
// Where the file dialogs start: in the folder the user chose a file in last,
// else in the user's documents folder. Remembered between runs.

#include <QString>

namespace kaspen::ui::folders {

QString start();
// The folder of a chosen file becomes the start folder.
void remember(const QString &chosenFile);
// fileName in the start folder.
QString inStart(const QString &fileName);

} // namespace kaspen::ui::folders
