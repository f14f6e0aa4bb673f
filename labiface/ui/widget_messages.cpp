/*
 * Shows a text in a modal box, or returns false when the host has no QApplication to show it.
 */
#include "labiface/ui/widget_messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vo {

bool HostHasWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool WidgetMessages::Show(const std::string& text)
{
    if (!HostHasWidgets())
        return false;
    // An open modal dialog comes first as the parent, so that the box appears over it and not
    // behind it.
    QWidget* over = QApplication::activeModalWidget();
    if (!over)
        over = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QString::fromStdString(text), QMessageBox::Ok,
                    over);
    box.setObjectName(QStringLiteral("VoMessage"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
    return true;
}

} // namespace vo
