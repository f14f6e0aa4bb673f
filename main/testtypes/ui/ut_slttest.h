// TFrm_slttest "试验选择": the borderless pop-up with the test types as buttons
// under four collapsible categories. Created once, then only shown and hidden; it
// hides itself when it loses activation and after every accepted click. The
// categories scroll (bar and wheel) when they are higher than the pop-up, which
// never reaches past the bottom of the screen.
#pragma once

#include <array>
#include <QWidget>

#include "main/testtypes/test_chooser.h"

class QScrollArea;
class QToolButton;
class QVBoxLayout;

class TFrm_slttest : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_slttest(TestChooserHost& host, QWidget* parent = nullptr);

    void FormShow(); // rebuilds the buttons
    void CB_testButtonClicked(QToolButton* button);
    // Category headers and the buttons of each category (CB_test).
    std::array<QToolButton*, 4> headers{};
    std::array<QWidget*, 4> groups{};
    QList<QToolButton*> Buttons(int category) const;
    QScrollArea* Scroll = nullptr;

    // Docked at `topLeft` (screen), as high as `height` but never past the bottom of
    // the screen's work area.
    void PlaceAt(const QPoint& topLeft, int height);

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    TestChooserHost& host_;
};
