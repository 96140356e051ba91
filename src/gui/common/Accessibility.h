#pragma once
// What screen readers need beyond Qt's defaults:
// - a combo box is announced by its label (its accessible name) with the
//   chosen entry as its value and its text, on every platform; its entries
//   are list items at all times (not only while its pop-up is open), and an
//   entry's "Press" action chooses it as a click on it does;
// - a button's accessible name follows its caption;
// - the status area's result is a text that is announced when it changes.

#include <QLabel>

class QAbstractButton;
class QComboBox;

namespace kaspen::ui {

// Installs the program's accessible interfaces (once; later calls do nothing).
void installAccessibility();

// Chooses entry row of list as a click on it (or the arrow keys) does: an
// open pop-up closes, the entry becomes current and activated() and
// textActivated() are emitted, also when it was current already. Nothing
// happens for a disabled list or a row it does not have.
void chooseEntry(QComboBox *list, int row);

// The accessible name a caption reads as: without the blanks around it, a
// doubled "&" read as one and a single "&" (a mnemonic) left out.
QString captionName(const QString &caption);

// Shows caption on b and gives b the caption as its accessible name, so the
// name never says what the button no longer shows.
void setCaption(QAbstractButton *b, const QString &caption);

// The result text of the status area ("Command Success", "Password Error"...)
// and the parts of the status bar. Its accessible name stays the label
// ("Status"); the text is its value and its text interface, and every change
// is sent as a text update and a value change, so screen readers read it out.
class StatusText : public QLabel {
    Q_OBJECT
public:
    explicit StatusText(const QString &name, QWidget *parent = nullptr);
    // Shows text; announces it when it differs from what was shown.
    void showText(const QString &text);
};

} // namespace kaspen::ui
