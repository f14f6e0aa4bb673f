// The wait window (TFrm_DynProce): a stay-on-top strip with a text, a close button
// and a progress bar, shown around long work. Callers set the text and the bar,
// show it, work and hide it; it lives from start-up to the end.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

class TFrm_DynProce : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_DynProce(QWidget* mainWindow = nullptr);

    // Text, bar (0 to 100), shown centred on the main window and painted at once.
    void ShowWait(const QString& text, int progress = 0);
    void SetProgress(int progress);
    void HideWait();

    QLabel* LB_title = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QProgressBar* Pb1 = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    QWidget* main_;
};
