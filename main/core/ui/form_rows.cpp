/*
 * Builds the rows and buttons of grid-based dialogs and steers Enter through a chain of edits with
 * an event filter. The widgets get the dialog as parent, so it deletes them, and carry object
 * names for lookup. The edits must exist before the chain is set up, since it takes their
 * pointers.
 */
#include "main/core/ui/form_rows.h"

#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The dialog owns the filter, so it is deleted with the dialog. No edit in the chain may be null,
// as the constructor calls into each of them.
class EnterChain : public QObject {
public:
    EnterChain(QDialog* dlg, std::vector<QLineEdit*> chain, std::function<void()> onLast)
        : QObject(dlg), chain_(std::move(chain)), onLast_(std::move(onLast))
    {
        for (QLineEdit* e : chain_)
            e->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // With a chain of a, b and c, Enter in b (i = 1) focuses c, and Enter in c (i = 2) calls
        // onLast_.
        for (size_t i = 0; i < chain_.size(); ++i) {
            if (watched != chain_[i])
                continue;
            if (i + 1 < chain_.size())
                chain_[i + 1]->setFocus();
            else if (onLast_)
                onLast_();
            // Swallows Enter even with no onLast_, so neither the edit nor a default button of the
            // dialog acts on it.
            return true;
        }
        return false;
    }

private:
    std::vector<QLineEdit*> chain_;
    std::function<void()> onLast_;
};

QPushButton* Button(QDialog* dlg, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, dlg);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons inside a QDialog are auto-default from the start and would answer Enter.
    b->setAutoDefault(false);
    return b;
}

} // namespace

QLineEdit* AddFormEdit(QDialog* dlg, QGridLayout* g, const char* name, const QString& label, int row, bool secret,
                       int span)
{
    g->addWidget(new QLabel(label, dlg), row, 0);
    auto* e = new QLineEdit(dlg);
    e->setObjectName(QString::fromLatin1(name));
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    g->addWidget(e, row, 1, 1, span);
    return e;
}

std::pair<QPushButton*, QPushButton*> AddDialogButtons(QDialog* dlg, QGridLayout* g, int row, int column,
                                                       const char* firstName, const QString& firstText,
                                                       const char* closeName, const QString& closeText)
{
    QPushButton* first = Button(dlg, firstName, firstText);
    QPushButton* close = Button(dlg, closeName, closeText);
    g->addWidget(first, row, column);
    g->addWidget(close, row, column + 1);
    QObject::connect(close, &QPushButton::clicked, dlg, &QDialog::reject);
    return {first, close};
}

void EnterMovesThrough(QDialog* dlg, const std::vector<QLineEdit*>& chain, std::function<void()> onLast)
{
    new EnterChain(dlg, chain, std::move(onLast));
}
