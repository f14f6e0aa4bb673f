/*
 * Builds the frame of a modal dialog, a tab widget with one empty page that the caller fills.
 */
#include "labiface/ui/tab_page.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace vo {

QWidget* OneTabDialog(QDialog& dialog, const char* name, const QString& caption, const QString& tabCaption)
{
    dialog.setObjectName(QLatin1String(name));
    dialog.setWindowTitle(caption);
    dialog.setModal(true);
    auto* tabs = new QTabWidget(&dialog);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    // Needs no parent here: addTab() hands it to the tab widget, which deletes it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    tabs->addTab(page, tabCaption);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(tabs);
    return page;
}

} // namespace vo
