/*
 * Screens key presses on their way to an editor: an event filter turns a press into one rule
 * character, asks a predicate and swallows the press on refusal. FilterDelegate does this for
 * table cells, using the row and column noted when the editor was created; FilterKeys does it for
 * a plain widget. Both go through RuleChar, so a key means the same to either.
 */
#include "main/core/ui/key_filter_delegate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

FilterDelegate::FilterDelegate(QTableWidget* t, Accept accept, int column, std::function<void()> enter)
    : QStyledItemDelegate(t), table_(t), accept_(std::move(accept)), column_(column), enter_(std::move(enter))
{
}

QWidget* FilterDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const
{
    QWidget* e = QStyledItemDelegate::createEditor(parent, o, i);
    // eventFilter gets the editor but no index, so the cell is kept here; the fields are mutable
    // because this method is const.
    row_ = i.row();
    col_ = i.column();
    e->installEventFilter(const_cast<FilterDelegate*>(this));
    return e;
}

namespace {

// The character a key press stands for in the key rules; null for a navigation key.
QChar RuleChar(const QKeyEvent* k)
{
    // Tested before the modifiers, so Ctrl+Backspace is still put to the rule as '\b'.
    if (k->key() == Qt::Key_Backspace)
        return QLatin1Char('\b');
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        return QLatin1Char('\r');
    if (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Left || k->key() == Qt::Key_Right ||
        k->key() == Qt::Key_Escape)
        return QChar();
    // Shortcuts (select all, copy, paste) are no typing.
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QChar();
    // Keys without text, such as Home or F5, end as null and pass.
    return k->text().isEmpty() ? QChar() : k->text().at(0);
}

class KeyRule : public QObject {
public:
    KeyRule(QObject* parent, std::function<bool(QChar)> accept) : QObject(parent), accept_(std::move(accept)) {}
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            const QChar c = RuleChar(static_cast<QKeyEvent*>(ev));
            if (!c.isNull() && !accept_(c))
                return true; // dropped
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    std::function<bool(QChar)> accept_;
};

} // namespace

void FilterKeys(QWidget* edit, std::function<bool(QChar key)> accept)
{
    edit->installEventFilter(new KeyRule(edit, std::move(accept)));
}

bool NumberBoxKey(QChar key)
{
    return key.isDigit() || key == u'.' || key == u'\b' || key == u'\r';
}

bool FilterDelegate::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::KeyPress && (column_ < 0 || col_ == column_)) {
        auto* k = static_cast<QKeyEvent*>(ev);
        const QChar c = RuleChar(k);
        const bool navigation = c.isNull();
        const QString name = table_->item(row_, 1) ? table_->item(row_, 1)->text() : QString();
        if (!navigation && !accept_(name, c))
            return true; // dropped
        if (c == QLatin1Char('\r') && enter_) {
            // The base filter queues the commit of the editor's text, and the zero timer lands
            // behind it, so enter_ finds the new text in the cell. Called directly, it would find
            // the old one.
            const bool handled = QStyledItemDelegate::eventFilter(obj, ev);
            QTimer::singleShot(0, table_, enter_);
            return handled;
        }
    }
    // Releases are not screened: a refused key still reports here, with the text unchanged.
    if (ev->type() == QEvent::KeyRelease && keyUp_ && (column_ < 0 || col_ == column_))
        if (auto* edit = qobject_cast<QLineEdit*>(obj))
            keyUp_(row_, col_, edit->text());
    return QStyledItemDelegate::eventFilter(obj, ev);
}
