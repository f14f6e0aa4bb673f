// The main window of the HID service tool: device list and history on the left, the
// read-force buttons and the file download on the right.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QuorvelTool;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QuorvelTool& tool, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The button handlers, as the buttons run them.
    void ReadBtnClick(bool down);
    void WriteBtnClick();
    void SaveBtnClick();
    void InfoBtnClick();
    void ClearBtnClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void SpeedButton1Click();
    void SpeedButton5Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void bind();
    void refillDevices();
    void refreshDeviceButtons();
    void showElapsed();
    // A message after the current handler has returned: a box opened inside a timer
    // step would let the next tick run before this one finished.
    void tellLater(const QString& text);

    QuorvelTool& tool_;
    bool shown_ = false;

    QListWidget* devList_ = nullptr;
    QListWidget* history_ = nullptr;
    QPushButton* readBtn_ = nullptr;
    QPushButton* writeBtn_ = nullptr;
    QPushButton* infoBtn_ = nullptr;
    QLineEdit* reportId_ = nullptr;
    QPushButton* download_ = nullptr;
    QLineEdit* path_ = nullptr;
    QLineEdit* size_ = nullptr;
    QLineEdit* reads_ = nullptr;
    QLineEdit* state_ = nullptr;
    QLineEdit* pieces_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* elapsed_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
};
