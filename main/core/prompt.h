// The one way the program speaks to the operator: message boxes and questions,
// input queries, the toast and the plain system box. Logic calls Prompt(); the main
// program installs the window implementation, tests install ScriptedPrompt.
#pragma once

#include <functional>
#include <QString>
#include <QStringList>

// The caption of the program's message boxes.
inline const QString kTipCaption = QStringLiteral("提  示");

class PromptService {
public:
    virtual ~PromptService();

    // Message box. kind 1: a message with OK, returns -1. kind 2: a question with OK
    // and Cancel, returns 6 (OK), 7 (Cancel) or 2 (closed without either). While a box
    // is open a further call shows nothing and returns -1 at once, so a question asked
    // then counts as neither OK nor Cancel. Caption and text are shown trimmed; the
    // buttons carry OkCaption and CancelCaption (state.h).
    int SetTitleStr(const QString& caption, const QString& text, int kind);
    bool BoxOpen() const { return boxOpen_; }

    // False where nobody sits at the screen to answer (remote-control mode): a box
    // still shows nothing there, but a question whose answer decides what is stored
    // of a specimen is not put at all (AskAboutSpecimen).
    virtual bool Attended() const { return true; }

    // The program ends with nobody there to answer (the quit of the remote-control
    // record): an open box closes as if neither button was pressed, and until the
    // service is told otherwise every further box shows nothing and returns -1 (its
    // text goes to the warning log).
    void SetEnding(bool ending);
    bool Ending() const { return ending_; }

    // Runs after every box confirmed with OK (the main window uses it to come back
    // from the tray, maximised).
    void SetConfirmHook(std::function<void()> hook) { confirmHook_ = std::move(hook); }

    // Input query: true and the new text in `value` on OK; false and `value` untouched otherwise.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // Input box: the typed text on OK, `def` otherwise.
    virtual QString InputBox(const QString& caption, const QString& prompt, const QString& def) = 0;
    // Input query for a code or password: what is typed is not shown.
    virtual bool InputSecret(const QString& caption, const QString& prompt, QString& value)
    {
        return InputQuery(caption, prompt, value);
    }
    // A short text over the bottom of the main window that disappears by itself.
    virtual void ShowToast(const QString& text) = 0;
    // Takes the toast away before its time; false when none was showing.
    virtual bool CloseToast() { return false; }
    // The plain system message box (a few file and connection faults, start-up refusals).
    virtual void PlainMessage(const QString& caption, const QString& text) = 0;
    // File choosers: the chosen path, or "" when the operator cancels. `filter` is a
    // pattern list such as "*.xlsx".
    virtual QString SaveFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString ExistingFolder(const QString& caption, const QString& folder) = 0;

protected:
    // Shows one box and returns 6, 7 or 2. Called with the texts trimmed.
    virtual int ShowBox(const QString& caption, const QString& text, int kind) = 0;
    // Closes the box ShowBox has open, if its kind of service has one on screen.
    virtual void CloseOpenBox() {}

private:
    bool boxOpen_ = false;
    bool ending_ = false;
    std::function<void()> confirmHook_;
};

// A question about the specimen just ended whose answer decides what is stored of it
// (a beam broken outside the loading lines, a fracture too near a section change).
// `yesNo` puts "是" and "否" on the buttons for the question. With nobody at the
// screen (the service not Attended, or a capture on) no box opens and nothing is
// told: `unattended` (6 or 7) stands as the answer, the one that keeps the specimen
// as it was measured, and the log says so.
int AskAboutSpecimen(const QString& text, int unattended, bool yesNo);

// The installed service. Before anything is installed a fallback answers every
// question with Cancel / no and writes the message to the warning log.
PromptService* Prompt();
void SetPromptService(PromptService* service); // nullptr restores the fallback

// While one lives, the messages and questions of SetTitleStr are kept instead of shown
// (the remote-control record serves a command: nobody is at the screen, and what
// the program said goes to the other program): a message returns -1, a question is
// declined (7). Captures nest; the innermost one keeps the texts.
class PromptCapture {
public:
    PromptCapture();
    ~PromptCapture();
    PromptCapture(const PromptCapture&) = delete;
    PromptCapture& operator=(const PromptCapture&) = delete;
    const QStringList& Texts() const { return texts_; }
    // Whether a capture is on now, and the innermost one.
    static PromptCapture* Active();

private:
    friend class PromptService;
    QStringList texts_;
    PromptCapture* outer_;
};

// Installs a service for the lifetime of the scope and restores the previous one.
class PromptScope {
public:
    explicit PromptScope(PromptService* service);
    ~PromptScope();
    PromptScope(const PromptScope&) = delete;
    PromptScope& operator=(const PromptScope&) = delete;

private:
    PromptService* previous_;
};
