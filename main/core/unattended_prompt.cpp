/*
 * Every box, input and chooser is answered at once with a declining value, after Tell has passed
 * its text on. Toasts take another path: they are forwarded to the given service and are not
 * logged here.
 */
#include "main/core/unattended_prompt.h"

#include <QtGlobal>

// The toast service is kept as a plain pointer and not owned, so it must outlive this object.
UnattendedPrompt::UnattendedPrompt(std::function<void(const QString&, const QString&)> tell, PromptService* toasts)
    : tell_(std::move(tell))
    , toasts_(toasts)
{
}

void UnattendedPrompt::Tell(const QString& caption, const QString& text)
{
    // The log keeps what the program said, also when nobody listens.
    qWarning("not shown (remote control): %s: %s", qUtf8Printable(caption.trimmed()), qUtf8Printable(text.trimmed()));
    if (tell_)
        tell_(caption.trimmed(), text.trimmed());
}

int UnattendedPrompt::ShowBox(const QString& caption, const QString& text, int kind)
{
    Tell(caption, text);
    // A question nobody answered is not a yes.
    return kind == 2 ? 7 : 2;
}

// The value parameter is unnamed because it stays untouched: the caller keeps what it passed in.
bool UnattendedPrompt::InputQuery(const QString& caption, const QString& prompt, QString&)
{
    Tell(caption, prompt);
    return false;
}

QString UnattendedPrompt::InputBox(const QString& caption, const QString& prompt, const QString& def)
{
    Tell(caption, prompt);
    // This call has no way to report a cancel, so the default stands in for the answer.
    return def;
}

void UnattendedPrompt::ShowToast(const QString& text)
{
    if (toasts_)
        toasts_->ShowToast(text);
}

bool UnattendedPrompt::CloseToast()
{
    return toasts_ && toasts_->CloseToast();
}

void UnattendedPrompt::PlainMessage(const QString& caption, const QString& text)
{
    Tell(caption, text);
}

QString UnattendedPrompt::SaveFileName(const QString& caption, const QString&, const QString&)
{
    // A chooser has no message of its own, so its caption serves as the text too. The empty name
    // returned stands for a cancelled choice.
    Tell(caption, caption);
    return QString();
}

QString UnattendedPrompt::OpenFileName(const QString& caption, const QString&, const QString&)
{
    Tell(caption, caption);
    return QString();
}

QString UnattendedPrompt::ExistingFolder(const QString& caption, const QString&)
{
    Tell(caption, caption);
    return QString();
}
