// The query page as the operator works it in the end-to-end tests.
#pragma once

#include <QTableView>
#include <QTest>

#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/scripted_prompt.h"
#include "main/core/state.h"
#include "main/records/query_page.h"

// Clicks the row of the group `seriesID` in the query page's list; true when the page
// took it as the selected group.
inline bool ClickQueryGroup(TFrm_main* w, const QString& seriesID)
{
    int row = -1;
    for (size_t i = 0; i < Query().rows.size(); ++i)
        if (Query().rows[i].group && Query().rows[i].seriesID == seriesID)
            row = int(i);
    if (row < 0)
        return false;
    auto* list = Child<QTableView>(w, "SG_Rep_Info");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 1)).center());
    return SltSeries.SeriesID == seriesID;
}

// Double-clicks the right end of the query page's tool bar (the gate of the hidden
// re-upload button "补传"), answering its question with `code`.
inline void AnswerReuploadGate(TFrm_main* w, ScriptedPrompt& prompt, const QString& code)
{
    auto* bar = Child<QWidget>(w, "Pnl_Rep_Func");
    prompt.AnswerQuery(true, code);
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
}
