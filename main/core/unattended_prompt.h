// The prompt service while another program drives this one (remote-control mode):
// nobody sits at the screen, so no box, query or chooser opens. What the program
// says goes to whoever does listen (the other program's record), a question counts
// as declined, an input as cancelled; a question about a specimen just ended takes
// the answer that keeps it as measured (AskAboutSpecimen). Toasts, which need no
// answer, still show.
#pragma once

#include <functional>
#include <QString>

#include "main/core/prompt.h"

class UnattendedPrompt final : public PromptService {
public:
    // `tell` receives every message and question (caption, text); `toasts` shows the
    // toasts and may be null.
    UnattendedPrompt(std::function<void(const QString& caption, const QString& text)> tell, PromptService* toasts);

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString InputBox(const QString& caption, const QString& prompt, const QString& def) override;
    bool Attended() const override { return false; }
    void ShowToast(const QString& text) override;
    bool CloseToast() override;
    void PlainMessage(const QString& caption, const QString& text) override;
    QString SaveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString ExistingFolder(const QString& caption, const QString& folder) override;

protected:
    int ShowBox(const QString& caption, const QString& text, int kind) override;

private:
    void Tell(const QString& caption, const QString& text);

    std::function<void(const QString&, const QString&)> tell_;
    PromptService* toasts_;
};
