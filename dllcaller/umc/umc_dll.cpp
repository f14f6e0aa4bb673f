// The exports of umc_dll over the remote-control record.
#include "dllcaller/umc/umc_dll.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "dllcaller/umc/umc_record.h"
#include "main/core/remote_record_layout.h"

using namespace umc;

namespace {

// Kept by the setters that have no record field.
struct Kept {
    float XQFQJ = 0, SQFQJ = 0, h_dh = 0, l_dh = 0, XQFL = 0, SQFL = 0, XQFQD = 0, SQFQD = 0;
    int kzky_flag = 0;
} kept;

std::u16string resultText;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int SetMode(int step, int mode)
{
    if (!LiveRecord())
        return 0;
    if (!remote::ValidMode(mode)) {
        TellOnce("control mode", mode, "not 0 to 4");
        return 0;
    }
    WriteInt(remote::StepMode + 4 * step, mode);
    return 1;
}

float SetChecked(int offset, float value, bool valid, const char* kind, const std::string& bound)
{
    if (!LiveRecord())
        return 0;
    if (valid)
        WriteFloat(offset, value);
    else
        TellOnce(kind, value, "beyond 0 to " + bound);
    return ReadFloat(offset);
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A speed is held against the mode its step is set to (the caller sets the mode
// first): the main program would run the machine at it on the next start.
float SetSpeed(int step, float value)
{
    const int mode = LiveRecord() ? ReadInt(remote::StepMode + 4 * step) : 0;
    return SetChecked(remote::StepSpeed + 4 * step, value, remote::ValidSpeed(mode, value), "control speed",
                      Number(remote::MaxSpeed(mode)) + " " + remote::SpeedUnit(mode));
}

float ReadFinite(int offset, const char* kind)
{
    if (!LiveRecord())
        return 0;
    const float v = ReadFloat(offset);
    if (std::isfinite(v))
        return v;
    TellOnce(kind, v, "not a finite number");
    return 0;
}

unsigned char Byte(int offset) { return static_cast<volatile unsigned char*>(Record())[offset]; }

// The result text's bytes as the main program wrote them. It may write the text while
// it is read: the length is read before and after the bytes, and a text whose length
// moved is read again.
std::string ResultBytes()
{
    if (!LiveRecord())
        return {};
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int n = Byte(remote::ResultText);
        std::string bytes(size_t(n), '\0');
        for (int i = 0; i < n; ++i)
            bytes[size_t(i)] = char(Byte(remote::ResultText + 1 + i));
        if (Byte(remote::ResultText) == n)
            return bytes;
        Pause(5);
    }
    return {};
}

// The result fields belong to the last evaluated specimen; while the text does not
// report one ("results" = "成功"; it is emptied by a start, and tells a refused command
// otherwise) they are stale or unset.
float ReadResult(int offset, const char* kind)
{
    static const std::string success = "\"results\":\"\xB3\xC9\xB9\xA6\""; // 成功 in GBK
    if (ResultBytes().find(success) == std::string::npos)
        return 0;
    return ReadFinite(offset, kind);
}

// Starts `path` as a grandchild, so that it is nobody's zombie when it ends and
// this process needs no handler for it. The exec error, if any, comes back through a
// pipe that closes by itself on a successful exec.
bool Spawn(const std::string& path)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const pid_t child = fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::close(fds[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execv(path.c_str(), argv);
            const int e = errno;
            (void)!write(fds[1], &e, sizeof e);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    ::close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int execError = 0;
    ssize_t n;
    while ((n = read(fds[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

std::string Trimmed(std::string s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

bool start_xov9000(const char16_t* path, int)
{
    if (ProgramRuns())
        return true;
    const std::string file = Trimmed(Utf8(path));
    struct stat st{};
    // Only a program file is started, as it stands: no shell reads the path, and a
    // folder or a document is not "opened" by some other program.
    if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(file.c_str(), X_OK) != 0)
        return false;
    return Spawn(file);
}

int dll_init(int)
{
    // A record whose maker has ended is let go and looked up again: the main program
    // makes a new one, or takes over the one it left when it was killed, while its
    // main window is created, some seconds after it was started.
    auto ready = [] {
        if (RecordAlive())
            return true;
        CloseRecord();
        return OpenRecord() && RecordAlive();
    };
    for (int waited = 0; waited < 10000; waited += 100) {
        if (ready())
            return 1;
        Pause(100);
    }
    if (ready())
        return 1;
    CloseRecord();
    return 0;
}

int dll_free(int)
{
    CloseRecord();
    return 1;
}

const char16_t* ReadVersion()
{
    return u"umc_dll 1.0 (Kalmora remote-control record)";
}

int w_Ctrl_one(int mode) { return SetMode(0, mode); }
int w_Ctrl_two(int mode) { return SetMode(1, mode); }
int w_Ctrl_three(int mode) { return SetMode(2, mode); }
float w_Ctrl_one_Value(float value) { return SetSpeed(0, value); }
float w_Ctrl_two_Value(float value) { return SetSpeed(1, value); }
float w_Ctrl_three_Value(float value) { return SetSpeed(2, value); }
float w_set_sd(float value) { return SetSpeed(0, value); }
float w_mj(float area)
{
    return SetChecked(remote::Area, area, remote::ValidArea(area), "area", Number(bounds::Area) + " mm2");
}

float w_XQFQJ(float v) { return kept.XQFQJ = v; }
float w_SQFQJ(float v) { return kept.SQFQJ = v; }
int w_kzky_flag(int v) { return kept.kzky_flag = v; }
float w_h_dh(float v) { return kept.h_dh = v; }
float w_l_dh(float v) { return kept.l_dh = v; }
float w_XQFL(float v) { return kept.XQFL = v; }
float w_SQFL(float v) { return kept.SQFL = v; }
float w_XQFQD(float v) { return kept.XQFQD = v; }
float w_SQFQD(float v) { return kept.SQFQD = v; }

int w_state(int command)
{
    if (!LiveRecord() || !remote::KnownCode(command))
        return 0;
    // The main program takes one command per display tick and resets the word; a
    // command written over one not yet taken would be lost without a word. A program
    // that ends meanwhile takes nothing more.
    for (int waited = 0; ReadInt(remote::Command) != 0; waited += 10) {
        if (waited >= 1000 || !LiveRecord())
            return 0;
        Pause(10);
    }
    WriteInt(remote::Command, command);
    return 1;
}

float r_press() { return ReadFinite(remote::Load, "load"); }
float r_posi() { return ReadFinite(remote::Position, "position"); }
float r_Extn() { return ReadFinite(remote::Extension, "extension"); }
float r_XQFL() { return ReadResult(remote::FeL, "lower yield force"); }
float r_SQFL() { return ReadResult(remote::FeH, "upper yield force"); }
float r_XQFQD() { return ReadResult(remote::ReL, "lower yield strength"); }
float r_SQFQD() { return ReadResult(remote::ReH, "upper yield strength"); }

const char16_t* R_CtrlData(int)
{
    // Without a running main program there is no result to have: a caller that takes
    // an empty text for "not yet" would wait for ever.
    if (!LiveRecord())
        resultText = u"{\"message\":\"控制软件未运行\",\"results\":\"失败\"}";
    else
        resultText = FromGbk(ResultBytes());
    return resultText.c_str();
}
