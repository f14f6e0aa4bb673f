// The library's message box: a modal information box over whatever window is
// active, when the host has a QApplication.
#pragma once

#include "labiface/messages.h"

namespace vo {

class WidgetMessages : public Messages {
public:
    bool Show(const std::string& text) override;
};

// True when the host runs a QApplication, so the library may show windows.
bool HostHasWidgets();

} // namespace vo
