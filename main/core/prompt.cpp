/*
 * Routes messages and questions to the installed service, or to a logging fallback while none is
 * installed. SetTitleStr gates each message box: an active capture takes the text first, then the
 * ending state or an already open box refuses it, and only then does ShowBox run. Service and
 * capture are plain global pointers, neither owned nor locked here. Scopes and captures put the
 * earlier pointer back, so they must end in reverse order of creation.
 */
#include "main/core/prompt.h"

#include <QtGlobal>

PromptService::~PromptService() = default;

void PromptService::SetEnding(bool ending)
{
    // Set before the open box closes, so a box requested during the closing is already refused.
    // boxOpen_ stays true until ShowBox returns to SetTitleStr.
    ending_ = ending;
    if (ending_ && boxOpen_)
        CloseOpenBox();
}

namespace {
PromptCapture* g_capture = nullptr;
}

PromptCapture::PromptCapture() : outer_(g_capture)
{
    g_capture = this;
}

PromptCapture::~PromptCapture()
{
    g_capture = outer_;
}

PromptCapture* PromptCapture::Active()
{
    return g_capture;
}

int PromptService::SetTitleStr(const QString& caption, const QString& text, int kind)
{
    // Tested first, so a text is captured even while a box is open or the program ends.
    if (g_capture) {
        qWarning("%s: %s", qUtf8Printable(caption.trimmed()), qUtf8Printable(text.trimmed()));
        g_capture->texts_ << text.trimmed();
        return kind == 2 ? 7 : -1;
    }
    if (ending_) {
        qWarning("not shown while the program ends: %s: %s", qUtf8Printable(caption.trimmed()),
                 qUtf8Printable(text.trimmed()));
        return -1;
    }
    if (boxOpen_)
        return -1;
    boxOpen_ = true;
    int answer = 2;
    try {
        answer = ShowBox(caption.trimmed(), text.trimmed(), kind);
    } catch (...) {
        // Without this reset a throwing ShowBox would leave later boxes refused with -1.
        boxOpen_ = false;
        throw;
    }
    // Cleared before the hook runs, so the hook can open a box itself. A confirmed kind 1 message
    // runs the hook too, though its caller gets -1.
    boxOpen_ = false;
    if (answer == 6 && confirmHook_)
        confirmHook_();
    return kind == 2 ? answer : -1;
}

namespace {

// Used until the program or a test installs a service: nobody can answer, so every
// question is declined.
class FallbackPrompt final : public PromptService {
public:
    bool InputQuery(const QString& caption, const QString& prompt, QString&) override
    {
        qWarning("unanswered input query: %s / %s", qUtf8Printable(caption), qUtf8Printable(prompt));
        return false;
    }
    QString InputBox(const QString& caption, const QString& prompt, const QString& def) override
    {
        qWarning("unanswered input box: %s / %s", qUtf8Printable(caption), qUtf8Printable(prompt));
        return def;
    }
    void ShowToast(const QString& text) override { qWarning("toast: %s", qUtf8Printable(text)); }
    QString SaveFileName(const QString& caption, const QString&, const QString&) override
    {
        qWarning("unanswered file chooser: %s", qUtf8Printable(caption));
        return QString();
    }
    QString OpenFileName(const QString& caption, const QString&, const QString&) override
    {
        qWarning("unanswered file chooser: %s", qUtf8Printable(caption));
        return QString();
    }
    QString ExistingFolder(const QString& caption, const QString&) override
    {
        qWarning("unanswered folder chooser: %s", qUtf8Printable(caption));
        return QString();
    }
    void PlainMessage(const QString& caption, const QString& text) override
    {
        qWarning("%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
    }

protected:
    int ShowBox(const QString& caption, const QString& text, int kind) override
    {
        qWarning("%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
        return kind == 2 ? 7 : 6;
    }
};

FallbackPrompt& Fallback()
{
    // Built on first use, so Prompt() also works during static initialisation.
    static FallbackPrompt fallback;
    return fallback;
}

PromptService* g_service = nullptr;

} // namespace

PromptService* Prompt()
{
    return g_service ? g_service : &Fallback();
}

void SetPromptService(PromptService* service)
{
    g_service = service;
}

PromptScope::PromptScope(PromptService* service)
    : previous_(g_service)
{
    g_service = service;
}

PromptScope::~PromptScope()
{
    // Undoes a SetPromptService made inside the scope as well.
    g_service = previous_;
}
