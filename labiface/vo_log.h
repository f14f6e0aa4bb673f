// The library's log "VoInterface.log": one line per event, the local date and time
// followed by ">" and the text. Plain file work only, so it may run before the host
// has any Qt object.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace vo {

// The local date and time; tests fix it.
using Clock = std::function<std::tm()>;
std::tm LocalNow();
// "yyyy-mm-dd hh:mm:ss" of `t`.
std::string DateTimeText(const std::tm& t);

// Size of a file in bytes, -1 when it does not exist.
long long FileSizeOf(const std::string& path);

class VoLog {
public:
    // A log that outgrows this size starts again at its next line.
    static constexpr long long kMaxSize = 2097152;

    VoLog(std::string path, Clock clock);
    const std::string& path() const { return path_; }
    // Appends one line (UTF-8). A log that cannot be written loses the line; the
    // export that logs goes on.
    void Write(std::string_view text) const;

private:
    std::string path_;
    Clock clock_;
};

} // namespace vo
