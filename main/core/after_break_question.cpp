// Kept apart from the prompt service so that what links the service alone (the report
// program's fuzz target) needs none of the program's state.
#include <QtGlobal>

#include "main/core/prompt.h"
#include "main/core/state.h"

int AskAboutSpecimen(const QString& text, int unattended, bool yesNo)
{
    PromptService* p = Prompt();
    if (!p->Attended() || PromptCapture::Active()) {
        // Declining the question for nobody would throw away a specimen that was
        // measured like any other.
        qWarning("answered %s for nobody at the screen: %s", unattended == 6 ? "yes" : "no", qUtf8Printable(text));
        return unattended;
    }
    if (!yesNo)
        return p->SetTitleStr(kTipCaption, text, 2);
    const QString ok = OkCaption, cancel = CancelCaption;
    OkCaption = QStringLiteral("是");
    CancelCaption = QStringLiteral("否");
    const int answer = p->SetTitleStr(kTipCaption, text, 2);
    OkCaption = ok;
    CancelCaption = cancel;
    return answer;
}
