#include "main/core/ui/scrolling_page.h"

#include <QFrame>
#include <QScrollArea>

QScrollArea* ScrollingPage(QWidget* content)
{
    auto* area = new QScrollArea(content->parentWidget());
    area->setObjectName(content->objectName());
    if (!content->objectName().isEmpty())
        content->setObjectName(content->objectName() + QStringLiteral("_body"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    // The page keeps the look of its tab or column: the area paints nothing of its own.
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}
