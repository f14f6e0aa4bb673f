// A prompt service for tests: answers come from a script, everything shown is
// recorded, and a question nobody scripted fails loudly instead of waiting for a
// person.
#pragma once

#include <deque>
#include <functional>
#include <vector>
#include <QString>
#include <QStringList>

#include "main/core/prompt.h"

struct PromptRecord {
    enum Type { Box, Query, Input, Toast, Plain, File };
    Type type = Box;
    QString caption;
    QString text;          // message text or input prompt
    int kind = 0;          // message box kind (boxes only)
    QString okCaption;     // button captions when the box was shown (boxes only)
    QString cancelCaption;
    int answer = 0;        // box: 6, 7 or 2 (kind 1 boxes: 6)
};

class ScriptedPrompt : public PromptService {
public:
    ScriptedPrompt();

    // Answer of the next question (kind 2 box): 6, 7 or 2. Kind 1 messages take no answer.
    void AnswerBox(int answer);
    // The answer is computed while the box is open (a timer firing under a modal box).
    void AnswerBox(std::function<int()> whileOpen);
    void AnswerQuery(bool ok, const QString& value = QString());
    void AnswerInputBox(const QString& value);
    // Answer of the next file or folder chooser: the chosen path, "" for a cancel.
    void AnswerFile(const QString& path);

    // Runs for every box, kind 1 included, while it is open.
    void SetWhileOpen(std::function<void(const PromptRecord&)> hook) { whileOpen_ = std::move(hook); }

    // Called with a description of a question that had no scripted answer. The
    // default prints it and aborts the process; a test may report it and go on, the
    // question then gets Cancel / no / the default text.
    void SetUnscriptedHandler(std::function<void(const QString&)> handler) { unscripted_ = std::move(handler); }

    const std::vector<PromptRecord>& Shown() const { return shown_; }
    QStringList ShownTexts() const;   // texts of every record, in order
    const PromptRecord* Last() const; // nullptr when nothing was shown
    int PendingAnswers() const;       // scripted answers not used yet
    void ClearShown() { shown_.clear(); }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString InputBox(const QString& caption, const QString& prompt, const QString& def) override;
    void ShowToast(const QString& text) override;
    void PlainMessage(const QString& caption, const QString& text) override;
    QString SaveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString ExistingFolder(const QString& caption, const QString& folder) override;

protected:
    int ShowBox(const QString& caption, const QString& text, int kind) override;

private:
    void Unscripted(const QString& what);

    std::deque<std::function<int()>> boxAnswers_;
    std::deque<std::pair<bool, QString>> queryAnswers_;
    std::deque<QString> inputAnswers_;
    std::deque<QString> fileAnswers_;
    QString NextFile(const QString& caption, const QString& folder);
    std::function<void(const PromptRecord&)> whileOpen_;
    std::function<void(const QString&)> unscripted_;
    std::vector<PromptRecord> shown_;
};
