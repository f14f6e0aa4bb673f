// The tool without its window: the HID console and the download bound together (every
// report of the download goes through the console's write step, every reply code of
// the console reaches the download), and the timers that drive them.
#pragma once

#include <memory>

#include "hidtool/download_timers.h"
#include "hidtool/file_download.h"
#include "hidtool/hid_console.h"
#include "hidtool/usb_strings.h"

class QuorvelTool {
public:
    // `timeScale` speeds the timers up (1 is the real tool); `clock` gives the
    // milliseconds of the elapsed-time display (a steady clock when empty).
    QuorvelTool(std::unique_ptr<HidBackend> backend, UsbStringsReader strings, double timeScale = 1.0,
                FileDownload::ClockFn clock = {});
    ~QuorvelTool();

    HidBackend& backend() { return *backend_; }
    HidConsole& console() { return console_; }
    FileDownload& download() { return download_; }
    DownloadTimers& timers() { return timers_; }
    const UsbStringsReader& strings() const { return strings_; }

private:
    std::unique_ptr<HidBackend> backend_;
    UsbStringsReader strings_;
    HidConsole console_;
    FileDownload download_;
    DownloadTimers timers_;
};
