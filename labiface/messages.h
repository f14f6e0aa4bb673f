// How the library speaks to the operator. Its message boxes need the host's
// QApplication; a host without one (a service, a C test host) gets the text in the
// library's log instead, so nothing is lost and nothing blocks.
#pragma once

#include <string>

namespace vo {

class Messages {
public:
    virtual ~Messages();
    // Shows `text` (UTF-8) and waits until the operator has read it. False when
    // there is no one to show it to.
    virtual bool Show(const std::string& text) = 0;
};

} // namespace vo
