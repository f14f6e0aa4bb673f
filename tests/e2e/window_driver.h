// Driving the real main window from a test: its children found by object name, and
// the modal windows it opens answered as they come up.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

// Answers the program's modal windows as they come up, by object name (started once
// the application exists). An answer runs outside the polling timer.
class ModalAnswers {
public:
    void Start()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || busy_.count(w))
                return;
            const auto it = answers_.find(w->objectName());
            if (it == answers_.end())
                return;
            busy_.insert(w);
            QTimer::singleShot(0, w, [this, w, answer = it->second] {
                answer(w);
                busy_.erase(w);
            });
        });
        timer_.start();
    }
    void On(const QString& name, std::function<void(QWidget*)> answer) { answers_[name] = std::move(answer); }

private:
    QTimer timer_;
    std::map<QString, std::function<void(QWidget*)>> answers_;
    std::set<QWidget*> busy_; // answers running (a nested modal window keeps them open)
};

template <class T>
T* Child(QWidget* w, const char* name)
{
    return w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
}

// What an operator gives the new-group dialog: the number, the count (0 keeps the
// type's standard count) and, where not empty, the shape chosen and its first size.
struct NewGroupInput {
    QString number;
    int count = 0;
    QString shape, size;
};

// The new-group dialog answered with what `group` gives when it comes up, and the
// piston-rise prompt that follows confirmed, as an operator opening groups one after
// another does.
inline void AnswerNewGroupsWith(ModalAnswers& answers, std::function<NewGroupInput()> group)
{
    answers.On(QStringLiteral("Frm_newgroup"), [group = std::move(group)](QWidget* w) {
        const NewGroupInput in = group();
        Child<QLineEdit>(w, "Et_series")->setText(in.number);
        if (in.count > 0)
            Child<QSpinBox>(w, "UpDown1")->setValue(in.count);
        if (!in.shape.isEmpty()) {
            auto* shape = Child<QComboBox>(w, "CB_shape");
            shape->setCurrentIndex(shape->findText(in.shape));
            emit shape->activated(shape->currentIndex());
        }
        if (!in.size.isEmpty())
            Child<QLineEdit>(w, "Et_NewGrp_Value1")->setText(in.size);
        Child<QPushButton>(w, "Btn_ok")->click();
    });
    answers.On(QStringLiteral("TFrm_IniMotorUp"), [](QWidget* w) { Child<QPushButton>(w, "Btn_ok")->click(); });
}

// The same with the name and count `group` gives.
inline void AnswerNewGroups(ModalAnswers& answers, std::function<std::pair<QString, int>()> group)
{
    AnswerNewGroupsWith(answers, [group = std::move(group)] {
        const auto [name, count] = group();
        return NewGroupInput{name, count, {}, {}};
    });
}

// The table row whose name column (1) reads `name`; -1 when none does.
inline int NamedRow(QTableWidget* t, const QString& name)
{
    for (int r = 0; t && r < t->rowCount(); ++r)
        if (t->item(r, 1) && t->item(r, 1)->text().trimmed() == name)
            return r;
    return -1;
}

// The value (column 2) of the row `name`, "<no row>" without one.
inline QString NamedValue(QTableWidget* t, const QString& name)
{
    const int r = NamedRow(t, name);
    return r < 0 || !t->item(r, 2) ? QStringLiteral("<no row>") : t->item(r, 2)->text();
}

// A press on the value cell of the row `name`, as the mouse does it.
inline void PressValueCell(QTableWidget* t, const QString& name)
{
    const int r = NamedRow(t, name);
    if (r < 0 || !t->item(r, 2))
        return;
    t->scrollToItem(t->item(r, 2));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(r, 2)).center());
}

// `text` typed into the value cell of the row `name` through the grid's own editor, in
// window `main` (a save's wait window takes the activation with it; the operator's
// click brings the main window back). False when the row or its editor is missing.
inline bool TypeIntoValueCell(QWidget* main, QTableWidget* t, const QString& name, const QString& text)
{
    const int r = NamedRow(t, name);
    if (r < 0 || !t->item(r, 2))
        return false;
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main))
        return false;
    t->setFocus();
    t->scrollToItem(t->item(r, 2));
    const QPoint at = t->visualItemRect(t->item(r, 2)).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    return true;
}

// The pick list dropped over a cell: its item `text` clicked in the list's popup.
// False when the list is not shown or has no such item.
inline bool ClickListItem(QComboBox* list, const QString& text)
{
    const int i = list ? list->findText(text) : -1;
    if (i < 0 || !list->isVisible())
        return false;
    list->showPopup();
    QAbstractItemView* view = list->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(i, 0)).center());
    return true;
}

// The test chooser opened from the main window's Btn_sltType and the type `name`
// pressed in it (Frm_slttest); false when the chooser or its button is missing.
inline bool ChooseTestType(QWidget* main, const QString& name)
{
    QToolButton* open = Child<QToolButton>(main, "Btn_sltType");
    if (!open)
        return false;
    open->click();
    QWidget* chooser = Child<QWidget>(main, "Frm_slttest");
    if (!chooser)
        return false;
    for (QToolButton* b : chooser->findChildren<QToolButton*>())
        if (b->text() == name && !b->toolTip().isEmpty()) {
            b->click();
            return true;
        }
    return false;
}
