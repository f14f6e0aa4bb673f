// What the link layer shows on the main window: the function log (every float
// write and the notes of the control commands), the byte panel and the cylinder jog
// buttons. The main window registers itself once it exists; until then (and in
// tests that register nothing) the link layer shows nothing.
#pragma once

#include <QString>

class LinkFeedback {
public:
    virtual ~LinkFeedback() = default;
    virtual void FunctionLog(const QString& line) = 0;
    virtual void ShowBytePanel(const QString& text) = 0;
    // Puts the four cylinder jog buttons into their released state.
    virtual void ReleaseCylinderButtons() = 0;
};

void SetLinkFeedback(LinkFeedback* feedback);
LinkFeedback* CurrentLinkFeedback();
