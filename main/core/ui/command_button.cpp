#include "main/core/ui/command_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>

namespace {

// What an assistive tool sees of the button: a push button that is pressed, never a
// check box to be toggled behind the program's back (Qt offers a checkable button
// only "Toggle", which would show it pressed and give no command).
class CommandButtonAccessible : public QAccessibleWidget {
public:
    explicit CommandButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text().remove(QLatin1Char('&')).trimmed();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() || name == toggleAction()) {
            if (widget()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == pressAction() ? QStringList{QStringLiteral("Space")} : QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    CommandButton* button() const { return static_cast<CommandButton*>(widget()); }
};

QAccessibleInterface* CommandButtonFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(CommandButton::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new CommandButtonAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

CommandButton::CommandButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    static const bool installed = (QAccessible::installFactory(CommandButtonFactory), true);
    (void)installed;
    setCheckable(true);
}

void CommandButton::mouseReleaseEvent(QMouseEvent* e)
{
    // Told before the click runs, as the button's own release is: the click may open
    // a box with its own message loop.
    if (e->button() == Qt::LeftButton && isDown() && hitButton(e->position().toPoint()))
        emit mouseReleasedOver();
    QPushButton::mouseReleaseEvent(e);
}
