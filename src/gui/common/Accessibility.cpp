/*
 * Gives combo boxes and StatusText labels their own screen reader interfaces through a factory
 * that installAccessibility registers once. A combo box is named by its accessible name and
 * exposes its entries as a list that exists even while the pop-up is closed; entries and the list
 * are registered with QAccessible and find each other by id. A ChoiceNotifier beside each combo
 * announces entry and text changes, StatusText announces its text as both a text and a value
 * change, and one bridge warning is filtered out. chooseEntry picks an entry the way a user's
 * click would, and captionName turns a mnemonic caption into a spoken name.
 */
#include "gui/common/Accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QWindow>

#include <vector>

namespace kaspen::ui {

namespace {

// A read-only text interface over what a widget shows: the whole text, no
// selection, no caret.
class ShownText : public QAccessibleTextInterface {
public:
    // shown is the text read out; textWidget is the widget whose font and position place the
    // characters.
    virtual QString shown() const = 0;
    virtual QWidget *textWidget() const = 0;

    // Read-only: the selection is reported empty and every setter does nothing.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // An end below 0 or past the text means the end of the text, and start is clamped into 0..end.
    // For "15 Minute", text(3, -1) gives "Minute".
    QString text(int start, int end) const override
    {
        const QString s = shown();
        if (end < 0 || end > s.size())
            end = int(s.size());
        start = qBound(0, start, end);
        return s.mid(start, end - start);
    }
    int characterCount() const override { return int(shown().size()); }
    // Lays the text on one line from the top left of the contents: the x offset is the width of
    // the characters before the offset. Offset 0 starts at the contents' left edge.
    QRect characterRect(int offset) const override
    {
        const QWidget *w = textWidget();
        const QFontMetrics fm(w->font());
        const QString s = shown();
        const int x = fm.horizontalAdvance(s.left(offset));
        const QPoint origin = w->mapToGlobal(w->contentsRect().topLeft());
        return QRect(origin.x() + x, origin.y(), fm.horizontalAdvance(s.mid(offset, 1)), fm.height());
    }
    int offsetAtPoint(const QPoint &) const override { return 0; }
    void scrollToSubstring(int, int) override {}
    // The whole text is one run with no attributes.
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return QString();
    }
};

// A widget whose accessible text is what it shows.
class ShownTextWidget : public QAccessibleWidget, public ShownText {
public:
    ShownTextWidget(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
    QWidget *textWidget() const override { return widget(); }
    // The text interface is this object itself; every other interface comes from
    // QAccessibleWidget.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    using ShownText::text;
    // Both bases declare text, so each overload is named here: the two-argument form from
    // ShownText, the one-argument form from QAccessibleWidget.
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }
};

// The view exists even while closed, so its visibility is what tells.
bool popupOpen(const QComboBox *c)
{
    return c->view() && c->view()->isVisible();
}

// Where entry row is on the screen: its place in the open pop-up, else the
// combo box itself.
QRect entryRect(const QComboBox *c, int row)
{
    // Row -1 or a closed pop-up gives the combo box's own rectangle; an open pop-up gives the
    // row's rectangle in screen coordinates.
    if (row >= 0 && popupOpen(c)) {
        QAbstractItemView *v = c->view();
        const QRect r = v->visualRect(c->model()->index(row, c->modelColumn(), c->rootModelIndex()));
        return QRect(v->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    return QRect(c->mapToGlobal(QPoint(0, 0)), c->size());
}

class EntryListAccessible;

// One entry of a combo box's list. It reads its text live; a row the list
// no longer has is invalid until the list grows again. Entries and lists know
// each other by their ids: the cache may delete them in any order.
class EntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    EntryAccessible(QComboBox *combo, QAccessible::Id list, int row) : m_combo(combo), m_list(list), m_row(row) {}

    // The QPointer becomes null when the combo box is destroyed; a row at or past the count is
    // invalid until the list has that many entries again.
    bool isValid() const override { return m_combo && m_row < m_combo->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_combo ? m_combo->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // The list is looked up by id each time, so a deleted list yields no parent instead of a
    // dangling pointer.
    QAccessibleInterface *parent() const override { return QAccessible::accessibleInterface(m_list); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    // Name and Value are both the item's text; any other text, or an invalid entry, gives an empty
    // string.
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return QString();
        return m_combo->itemText(m_row);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return isValid() ? entryRect(m_combo, m_row) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = m_combo->currentIndex() == m_row;
        s.focusable = true;
        // Focus follows the pop-up's current row, and only while the pop-up is open.
        s.focused = popupOpen(m_combo) && m_combo->view()->currentIndex().row() == m_row;
        // Not on the screen while the pop-up is closed, but there and usable.
        s.offscreen = !popupOpen(m_combo);
        s.disabled = !m_combo->isEnabled();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        // press is the only action; any other name, or an invalid entry, does nothing.
        if (action != pressAction() || !isValid())
            return;
        // After the call has returned: what the choice starts (a command, a
        // message box) never keeps the screen reader waiting.
        const int row = m_row;
        // With the combo box as context the queued call is dropped if the box is destroyed first;
        // chooseEntry also checks the row against the count again.
        QMetaObject::invokeMethod(
            m_combo.data(), [c = m_combo, row] { chooseEntry(c, row); }, Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QComboBox> m_combo;
    QAccessible::Id m_list;
    int m_row;
};

// The list of a combo box's entries, there whether or not the pop-up is open.
class EntryListAccessible : public QAccessibleInterface {
public:
    EntryListAccessible(QComboBox *combo, QAccessible::Id box) : m_combo(combo), m_box(box) {}
    // The list owns its entries, so they are deleted with it.
    ~EntryListAccessible()
    {
        for (QAccessible::Id e : m_entries)
            QAccessible::deleteAccessibleInterface(e);
    }

    bool isValid() const override { return !m_combo.isNull(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_combo ? m_combo->window()->windowHandle() : nullptr; }
    // Asks each entry for its rectangle, which makes entries not yet made.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *e = child(i); e && e->rect().contains(x, y))
                return e;
        return nullptr;
    }
    QAccessibleInterface *parent() const override { return QAccessible::accessibleInterface(m_box); }
    // Entries are made lazily up to the asked index, each given the list's id as its parent, which
    // is looked up when the first entry is made. child(2) on a new list makes rows 0, 1 and 2.
    // Entries are never removed; rows beyond a shrunken count turn invalid instead.
    QAccessibleInterface *child(int index) const override
    {
        if (!m_combo || index < 0 || index >= m_combo->count())
            return nullptr;
        if (m_entries.empty())
            m_self = QAccessible::uniqueId(const_cast<EntryListAccessible *>(this));
        while (int(m_entries.size()) <= index)
            m_entries.push_back(
                QAccessible::registerAccessibleInterface(new EntryAccessible(m_combo, m_self, int(m_entries.size()))));
        return QAccessible::accessibleInterface(m_entries[size_t(index)]);
    }
    int childCount() const override { return m_combo ? m_combo->count() : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only entries already made and still within the count are matched.
        for (size_t i = 0; i < m_entries.size() && int(i) < childCount(); ++i)
            if (QAccessible::accessibleInterface(m_entries[i]) == child)
                return int(i);
        return -1;
    }
    QString text(QAccessible::Text t) const override
    {
        // The list carries the combo box's name and no other text.
        QAccessibleInterface *box = parent();
        return box && t == QAccessible::Name ? box->text(t) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_combo)
            return QRect();
        // The open pop-up's area, else the combo box's own.
        if (popupOpen(m_combo))
            return QRect(m_combo->view()->mapToGlobal(QPoint(0, 0)), m_combo->view()->size());
        return entryRect(m_combo, -1);
    }
    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_combo) {
            s.invalid = true;
            return s;
        }
        s.offscreen = !popupOpen(m_combo);
        s.disabled = !m_combo->isEnabled();
        return s;
    }

private:
    QPointer<QComboBox> m_combo;
    QAccessible::Id m_box;
    mutable QAccessible::Id m_self = 0;
    mutable std::vector<QAccessible::Id> m_entries;
};

// A combo box named by its label. Qt's own interface takes the current entry
// as the name on some platforms, so "15 Minute" was heard instead of "Data
// Logging Interval"; here the entry is the value and the text, and the
// entries are children at all times.
class ChoiceAccessible : public ShownTextWidget {
public:
    explicit ChoiceAccessible(QComboBox *c) : ShownTextWidget(c, QAccessible::ComboBox) {}
    // Deleting the list deletes its entries in turn.
    ~ChoiceAccessible() override
    {
        if (m_listId)
            QAccessible::deleteAccessibleInterface(m_listId);
    }
    QComboBox *combo() const { return static_cast<QComboBox *>(object()); }

    QString shown() const override { return combo()->currentText(); }

    // Name is the accessible name, or the current entry when none is set; Value is always the
    // current entry. A box named "Data Logging Interval" showing "15 Minute" reads that name with
    // that value.
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const QString name = combo()->accessibleName();
            return name.isEmpty() ? combo()->currentText() : name;
        }
        case QAccessible::Value:
            return combo()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    using ShownText::text;
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = popupOpen(combo());
        s.editable = combo()->isEditable();
        return s;
    }

    // The entries first, then the text field of an editable box.
    int childCount() const override { return editField() ? 2 : 1; }
    // Child 0 is always the entry list; child 1 exists only while the box is editable.
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return entries();
        if (index == 1 && editField())
            return QAccessible::queryAccessibleInterface(editField());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // The list matches only after entries has made it.
        if (m_listId && child == QAccessible::accessibleInterface(m_listId))
            return 0;
        if (editField() && child->object() == editField())
            return 1;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Only the edit field is hit-tested here; entries are found through the list.
        if (editField() && QRect(editField()->mapToGlobal(QPoint(0, 0)), editField()->size()).contains(x, y))
            return child(1);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        // showMenu and press come before the widget's own actions.
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        // Both open the pop-up rather than choosing anything.
        if (action == showMenuAction() || action == pressAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

    // The entry list, made once and kept as long as the combo box.
    QAccessibleInterface *entries() const
    {
        // Registered on first use under an id; the destructor deletes it.
        if (!m_listId) {
            const QAccessible::Id self = QAccessible::uniqueId(const_cast<ChoiceAccessible *>(this));
            m_listId = QAccessible::registerAccessibleInterface(new EntryListAccessible(combo(), self));
        }
        return QAccessible::accessibleInterface(m_listId);
    }

private:
    QLineEdit *editField() const { return combo()->isEditable() ? combo()->lineEdit() : nullptr; }

    mutable QAccessible::Id m_listId = 0;
};

// Tells screen readers when a combo box's entries or its shown text change.
class ChoiceNotifier : public QObject {
public:
    // A child of the combo box, so it is destroyed with it; m_text starts as the current text so
    // the first change has an old text.
    explicit ChoiceNotifier(QComboBox *c) : QObject(c), m_combo(c), m_text(c->currentText())
    {
        QAbstractItemModel *model = c->model();
        // Every kind of change to the model's rows counts as an entries change.
        connect(model, &QAbstractItemModel::modelReset, this, &ChoiceNotifier::entriesChanged);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ChoiceNotifier::entriesChanged);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ChoiceNotifier::entriesChanged);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ChoiceNotifier::entriesChanged);
        connect(model, &QAbstractItemModel::dataChanged, this, &ChoiceNotifier::entriesChanged);
        connect(c, &QComboBox::currentTextChanged, this, &ChoiceNotifier::textChanged);
    }

private:
    void entriesChanged()
    {
        // Nothing is sent while no assistive tool is active.
        if (!QAccessible::isActive())
            return;
        // Notifiers are made only by the factory together with a ChoiceAccessible for the same
        // box, which is why this cast holds.
        auto *box = static_cast<ChoiceAccessible *>(QAccessible::queryAccessibleInterface(m_combo));
        // ObjectReorder on the list tells screen readers to fetch its children again.
        QAccessibleEvent reorder(box->entries(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    void textChanged(const QString &text)
    {
        // m_text is updated even when nothing is sent, so a later event carries the right old
        // text.
        const QString old = std::exchange(m_text, text);
        if (!QAccessible::isActive() || old == text)
            return;
        QAccessibleTextUpdateEvent update(m_combo, 0, old, text);
        QAccessible::updateAccessibility(&update);
    }

    QComboBox *m_combo;
    QString m_text;
};

class StatusTextAccessible : public ShownTextWidget {
public:
    // Exposes a StatusText as static text whose text interface reads the label's shown text.
    explicit StatusTextAccessible(StatusText *l) : ShownTextWidget(l, QAccessible::StaticText) {}
    QLabel *label() const { return static_cast<QLabel *>(object()); }
    QString shown() const override { return label()->text(); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const QString name = label()->accessibleName();
            // Without an accessible name the label is named by what it shows; Value and
            // Description are always what it shows.
            return name.isEmpty() ? shown() : name;
        }
        case QAccessible::Value:
        case QAccessible::Description:
            return shown();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    using ShownText::text;
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    // Only these two types get an interface here; nullptr leaves every other object to Qt's own
    // interfaces.
    if (auto *status = qobject_cast<StatusText *>(object))
        return new StatusTextAccessible(status);
    if (auto *combo = qobject_cast<QComboBox *>(object)) {
        // The notifier is created each time the factory makes an interface for a combo box.
        new ChoiceNotifier(combo);
        return new ChoiceAccessible(combo);
    }
    return nullptr;
}

// The status texts announce a change as a text update, which screen readers
// on the Linux desktop read, and as a value change, which the other
// platforms' bridges read. The Linux bridge warns about the value change of
// an object without a number: that one warning is left out.
QtMessageHandler g_nextHandler = nullptr;

void quietValueWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only warnings of the AT-SPI category that begin with this text are dropped.
    if (type == QtWarningMsg && context.category && qstrcmp(context.category, "qt.accessibility.atspi") == 0
        && message.startsWith(QLatin1String("ValueChanged event and no ValueInterface")))
        return;
    // Everything else goes to the handler that was installed before this one, when there is one.
    if (g_nextHandler)
        g_nextHandler(type, context, message);
}

} // namespace

void installAccessibility()
{
    // Every StatusText calls this; a second installation would make quietValueWarning its own next
    // handler and call itself endlessly.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
    g_nextHandler = qInstallMessageHandler(quietValueWarning);
}

void chooseEntry(QComboBox *list, int row)
{
    // A null or disabled box or a row outside 0..count-1 is ignored.
    if (!list || !list->isEnabled() || row < 0 || row >= list->count())
        return;
    if (popupOpen(list))
        list->hidePopup();
    // setCurrentIndex alone does not emit activated, so both activation signals are emitted as a
    // user's choice would emit them, and slots that act only on a user pick still run.
    list->setCurrentIndex(row);
    emit list->activated(row);
    emit list->textActivated(list->itemText(row));
}

QString captionName(const QString &caption)
{
    // Each "&" is dropped and the character after it kept: "Commissioning Re&port..." reads
    // "Commissioning Report...", "A && B" reads "A & B". A lone "&" at the very end stays.
    QString name;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i; // "&&" reads "&", "&x" reads "x"
        name += caption[i];
    }
    return name.trimmed();
}

void setCaption(QAbstractButton *b, const QString &caption)
{
    // The shown caption keeps its mnemonic; the spoken name is the caption without it.
    b->setText(caption);
    b->setAccessibleName(captionName(caption));
}

StatusText::StatusText(const QString &name, QWidget *parent) : QLabel(parent)
{
    // The factory must be in place before the label's interface is first asked for.
    installAccessibility();
    setAccessibleName(name);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab reaches the label, so a screen reader user can land on the status and read it.
    setFocusPolicy(Qt::TabFocus); // reachable from the keyboard
}

void StatusText::showText(const QString &shownText)
{
    const QString old = text();
    // The same text again sends no events.
    if (old == shownText)
        return;
    setText(shownText);
    // Both events are sent, because screen readers on different platforms each read only one of
    // the two kinds.
    QAccessibleTextUpdateEvent update(this, 0, old, shownText);
    QAccessible::updateAccessibility(&update);
    QAccessibleValueChangeEvent value(this, shownText);
    QAccessible::updateAccessibility(&value);
}

} // namespace kaspen::ui
