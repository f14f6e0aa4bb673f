// A list box that tells its owner before it drops down, so that the owner can fill
// it afresh (the items may have changed since it was filled).
#pragma once

#include <functional>
#include <QComboBox>

class DropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> DropDown;
    void showPopup() override
    {
        if (DropDown)
            DropDown();
        QComboBox::showPopup();
    }
};
