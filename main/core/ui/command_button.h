// A tool-bar button that gives a command and shows, pressed, the command the program
// last gave with it (the cylinder buttons). Only the program sets that look: a press
// that is refused must not look like a command given. Every way of pressing it (the
// mouse, the Space key, an assistive tool's press or toggle) is one click, so each
// reaches the same handler.
#pragma once

#include <QPushButton>

class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(const QString& text, QWidget* parent = nullptr);

signals:
    // The left mouse button let go over the button, whatever the click did (a
    // gesture of the mouse alone: keys and assistive tools do not give it).
    void mouseReleasedOver();

protected:
    void nextCheckState() override {}
    void mouseReleaseEvent(QMouseEvent* e) override;
};
