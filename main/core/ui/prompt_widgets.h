// The prompt service of the running program: the message box TFrm_title, the toast,
// the input dialogs and the plain system box.
#pragma once

#include <QPointer>
#include <QString>

#include "main/core/prompt.h"

class QDialog;
class QLabel;
class QTimer;
class QWidget;

class WidgetPrompt : public PromptService {
public:
    // `mainWindow` centres the boxes and places the toast; it may be set later.
    explicit WidgetPrompt(QWidget* mainWindow = nullptr);
    ~WidgetPrompt() override;

    void SetMainWindow(QWidget* w) { main_ = w; }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    bool InputSecret(const QString& caption, const QString& prompt, QString& value) override;
    QString InputBox(const QString& caption, const QString& prompt, const QString& def) override;
    void ShowToast(const QString& text) override;
    bool CloseToast() override;
    void PlainMessage(const QString& caption, const QString& text) override;
    QString SaveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString ExistingFolder(const QString& caption, const QString& folder) override;

    QLabel* Toast() const { return toast_; } // for tests of the toast

protected:
    int ShowBox(const QString& caption, const QString& text, int kind) override;
    void CloseOpenBox() override;

private:
    QPointer<QWidget> main_;
    QPointer<QDialog> box_; // the message box while it is open
    QLabel* toast_ = nullptr;
    QTimer* toastTimer_ = nullptr;
};
