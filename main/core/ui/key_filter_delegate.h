// The editor of a parameter grid's cell takes only the keys its row accepts (the row's
// name is the text of column 1); Backspace reaches the predicate as '\b' and Enter as
// '\r', cursor keys and Escape always pass. With a `column`, only that column's
// cells are filtered. With `enter`, an accepted Enter confirms the row: the editor
// hands its text over first, then `enter` runs.
#pragma once

#include <functional>
#include <QStyledItemDelegate>

class QTableWidget;

class FilterDelegate : public QStyledItemDelegate {
public:
    using Accept = std::function<bool(const QString& name, QChar key)>;
    FilterDelegate(QTableWidget* t, Accept accept, int column = -1, std::function<void()> enter = {});

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override;

    // Key up in a cell's editor: its table row and column and the editor's text as
    // typed so far.
    using KeyUp = std::function<void(int row, int col, const QString& text)>;
    void SetKeyUp(KeyUp f) { keyUp_ = std::move(f); }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    QTableWidget* table_;
    Accept accept_;
    int column_;
    std::function<void()> enter_;
    KeyUp keyUp_;
    mutable int row_ = -1;
    mutable int col_ = -1;
};

// The same key rule on a plain edit (a line edit, an editable combo box's edit):
// key presses that `accept` refuses are dropped; Backspace reaches it as '\b', Enter
// as '\r'; cursor keys, Delete, Escape and shortcuts (Ctrl+A ...) always pass.
void FilterKeys(QWidget* edit, std::function<bool(QChar key)> accept);
// The keys of a number box: digits, ".", Backspace and Enter.
bool NumberBoxKey(QChar key);
