/*
 * Appends timestamped lines to a size-limited log, opening and closing the file for each line.
 */
#include "labiface/vo_log.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace vo {

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

std::string DateTimeText(const std::tm& t)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

long long FileSizeOf(const std::string& path)
{
    struct stat st {};
    // Any failure of stat gives -1, not only a missing file.
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

VoLog::VoLog(std::string path, Clock clock) : path_(std::move(path)), clock_(std::move(clock)) {}

void VoLog::Write(std::string_view text) const
{
    // Checked before writing, so one line may carry the file past the limit; the next call deletes
    // it and starts a new one. The -1 of a missing file skips this.
    if (FileSizeOf(path_) > kMaxSize)
        ::unlink(path_.c_str());
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    if (!f)
        return;
    const std::string line = DateTimeText(clock_()) + ">" + std::string(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

} // namespace vo
