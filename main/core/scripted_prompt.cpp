/*
 * Stands in for the user at every prompt by taking answers from queues filled beforehand. Boxes,
 * queries, input boxes and choosers each have their own queue, used first in, first out, so a test
 * must queue answers before the prompt that needs them. Each prompt is recorded before its answer
 * is sought, which keeps unanswered ones in the record too. An empty queue goes to the unscripted
 * handler, and if that returns, the prompt falls back to a fixed result.
 */
#include "main/core/scripted_prompt.h"

#include <cstdio>
#include <cstdlib>

#include "main/core/state.h"

ScriptedPrompt::ScriptedPrompt()
{
    unscripted_ = [](const QString& what) {
        std::fprintf(stderr, "ScriptedPrompt: no scripted answer for %s\n", qUtf8Printable(what));
        // Flushed explicitly because abort() need not flush open streams.
        std::fflush(stderr);
        std::abort();
    };
}

void ScriptedPrompt::AnswerBox(int answer)
{
    // Wrapped as a function so that fixed and computed answers share one queue and keep their
    // order.
    boxAnswers_.push_back([answer] { return answer; });
}

void ScriptedPrompt::AnswerBox(std::function<int()> whileOpen)
{
    boxAnswers_.push_back(std::move(whileOpen));
}

void ScriptedPrompt::AnswerQuery(bool ok, const QString& value)
{
    queryAnswers_.emplace_back(ok, value);
}

void ScriptedPrompt::AnswerInputBox(const QString& value)
{
    inputAnswers_.push_back(value);
}

void ScriptedPrompt::AnswerFile(const QString& path)
{
    fileAnswers_.push_back(path);
}

// The chooser is recorded with its caption and, as its text, the folder it opened in.
QString ScriptedPrompt::NextFile(const QString& caption, const QString& folder)
{
    PromptRecord rec;
    rec.type = PromptRecord::File;
    rec.caption = caption;
    rec.text = folder;
    shown_.push_back(rec);
    if (fileAnswers_.empty()) {
        Unscripted(QStringLiteral("file chooser \"%1\"").arg(caption));
        return QString();
    }
    QString v = fileAnswers_.front();
    fileAnswers_.pop_front();
    return v;
}

QString ScriptedPrompt::SaveFileName(const QString& caption, const QString& folder, const QString&)
{
    // The filter is neither recorded nor checked, and save, open and folder choosers all draw on
    // the same queue.
    return NextFile(caption, folder);
}

QString ScriptedPrompt::OpenFileName(const QString& caption, const QString& folder, const QString&)
{
    return NextFile(caption, folder);
}

QString ScriptedPrompt::ExistingFolder(const QString& caption, const QString& folder)
{
    return NextFile(caption, folder);
}

QStringList ScriptedPrompt::ShownTexts() const
{
    QStringList out;
    for (const auto& r : shown_)
        out.append(r.text);
    return out;
}

const PromptRecord* ScriptedPrompt::Last() const
{
    // The pointer goes into shown_, so the next prompt or ClearShown can invalidate it.
    return shown_.empty() ? nullptr : &shown_.back();
}

int ScriptedPrompt::PendingAnswers() const
{
    return static_cast<int>(boxAnswers_.size() + queryAnswers_.size() + inputAnswers_.size() + fileAnswers_.size());
}

void ScriptedPrompt::Unscripted(const QString& what)
{
    // With an empty handler set, the caller goes straight on to its fallback.
    if (unscripted_)
        unscripted_(what);
}

int ScriptedPrompt::ShowBox(const QString& caption, const QString& text, int kind)
{
    PromptRecord rec;
    rec.type = PromptRecord::Box;
    rec.caption = caption;
    rec.text = text;
    rec.kind = kind;
    rec.okCaption = OkCaption.trimmed();
    rec.cancelCaption = CancelCaption.trimmed();
    // Recorded before it is answered, so what happens while it is open comes after it.
    shown_.push_back(rec);
    // An index, not a reference: the hook or a computed answer may show further prompts, and the
    // vector may then move its records.
    const size_t index = shown_.size() - 1;
    if (whileOpen_)
        whileOpen_(rec);

    int answer = 6;
    if (kind == 2) {
        if (boxAnswers_.empty()) {
            Unscripted(QStringLiteral("question \"%1\" / \"%2\"").arg(caption, text));
            answer = 7;
        } else {
            // Taken off the queue before it runs, so a question raised while this box is open gets
            // the next answer, not this one again.
            auto next = std::move(boxAnswers_.front());
            boxAnswers_.pop_front();
            answer = next();
        }
    }
    // The record is gone if shown_ was cleared while the box was open; the answer is still
    // returned.
    if (index < shown_.size())
        shown_[index].answer = answer;
    return answer;
}

bool ScriptedPrompt::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    PromptRecord rec;
    rec.type = PromptRecord::Query;
    rec.caption = caption;
    rec.text = prompt;
    shown_.push_back(rec);
    if (queryAnswers_.empty()) {
        Unscripted(QStringLiteral("input query \"%1\" / \"%2\"").arg(caption, prompt));
        return false;
    }
    auto [ok, text] = queryAnswers_.front();
    queryAnswers_.pop_front();
    // A scripted refusal leaves the caller's value untouched, whatever text was queued with it.
    if (ok)
        value = text;
    return ok;
}

QString ScriptedPrompt::InputBox(const QString& caption, const QString& prompt, const QString& def)
{
    PromptRecord rec;
    rec.type = PromptRecord::Input;
    rec.caption = caption;
    rec.text = prompt;
    shown_.push_back(rec);
    if (inputAnswers_.empty()) {
        Unscripted(QStringLiteral("input box \"%1\" / \"%2\"").arg(caption, prompt));
        return def;
    }
    QString v = inputAnswers_.front();
    inputAnswers_.pop_front();
    return v;
}

void ScriptedPrompt::ShowToast(const QString& text)
{
    PromptRecord rec;
    rec.type = PromptRecord::Toast;
    rec.text = text;
    shown_.push_back(rec);
}

void ScriptedPrompt::PlainMessage(const QString& caption, const QString& text)
{
    PromptRecord rec;
    rec.type = PromptRecord::Plain;
    rec.caption = caption;
    rec.text = text;
    shown_.push_back(rec);
}
