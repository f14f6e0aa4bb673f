// The live value frame (TUIFrame): one measured channel with its name, value, unit
// and zero button. The owner sets what it shows and formats the value itself; the
// frame lays out its parts, offers a menu of decimal counts on the value and a menu
// of units on the unit (right button), and forwards clicks to the owner.
#pragma once

#include <functional>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QStringList>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

class TUIFrame : public QFrame {
    Q_OBJECT
public:
    using Handler = std::function<void(TUIFrame* sender)>;

    // The parts are laid out for `height` now (top part height / 2 − 5) and again at
    // every size change (top part height / 2).
    explicit TUIFrame(QWidget* owner = nullptr, int width = 240, int height = 80);
    ~TUIFrame() override;

    QString DataText() const { return dataText_; }
    void SetDataText(const QString& t) { dataText_ = t; update(); }
    QString SignText() const { return signText_; }
    void SetSignText(const QString& t) { signText_ = t; update(); }
    QString LbCaption() const { return lbCaption_; }
    void SetLbCaption(const QString& t) { lbCaption_ = t; update(); }
    QString BtnCaption() const { return btnCaption_; }
    void SetBtnCaption(const QString& t) { btnCaption_ = t; update(); }
    int DigitCount() const { return digitCount_; }
    void SetDigitCount(int n) { digitCount_ = n; update(); }

    // The fonts are copied (family, colour is the owner's palette, style and size).
    void SetDataFont(const QFont& f) { dataFont_ = f; update(); }
    void SetSignFont(const QFont& f) { signFont_ = f; update(); }
    void SetLbFont(const QFont& f) { lbFont_ = f; update(); }
    void SetBtnFont(const QFont& f) { btnFont_ = f; update(); }
    // Text colours of the value, the unit and the caption.
    void SetDataColor(const QColor& c);
    void SetSignColor(const QColor& c);
    void SetLbColor(const QColor& c);

    // The menu items, one per entry, trimmed, in list order.
    QStringList DigitList() const { return digitList_; }
    void SetDigitList(const QStringList& items);
    QStringList SignList() const { return signList_; }
    void SetSignList(const QStringList& items);

    Handler OnZeroClick;
    Handler OnFDigitClick;
    Handler OnFSignClick;
    // Accepted for the owners that assign it; the frame has nothing to close.
    void SetOnCloseClick(const Handler&) {}
    Handler OnCloseClick() const { return {}; }

    // The menus' choices, as a click on an item does them.
    void ChooseDigit(int index);
    void ChooseSign(int index);
    // True while OnFDigitClick / OnFSignClick report a menu choice; false while they
    // report a plain click on the value or the unit.
    bool MenuChoice() const { return menuChoice_; }

    QMenu* DigitMenu() const { return FPm_digit; }
    QMenu* SignMenu() const { return FPm_Sign; }
    QWidget* TopPart() const { return FPnl_top; }
    QWidget* FuncPart() const { return FPnl_Func; }
    QLabel* NameLabel() const { return FLb_Name; }
    QLineEdit* ValueEdit() const { return FEt_data; }
    QLineEdit* UnitEdit() const { return FEt_Sign; }
    QToolButton* ZeroButton() const { return FBtn_zero; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place(int topHeight, int funcOffset, int nameWidth);
    void Refresh();
    void Report(const Handler& h, bool menuChoice);
    static void Rebuild(QMenu* menu, const QStringList& items);

    QString dataText_ = QStringLiteral("0.00");
    QString signText_;
    QString lbCaption_;
    QString btnCaption_;
    int digitCount_ = 0;
    bool menuChoice_ = false;
    QFont dataFont_, signFont_, lbFont_, btnFont_;
    QStringList digitList_, signList_;

    QWidget* FPnl_top = nullptr;
    QLabel* FLb_Name = nullptr;
    QLineEdit* FEt_data = nullptr;
    QWidget* FPnl_Func = nullptr;
    QLineEdit* FEt_Sign = nullptr;
    QToolButton* FBtn_zero = nullptr;
    QMenu* FPm_digit = nullptr;
    QMenu* FPm_Sign = nullptr;
    QLineEdit* FEt_cursor = nullptr;
};
