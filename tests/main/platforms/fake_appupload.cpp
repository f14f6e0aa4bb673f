// A stand-in for the MHXC platform's upload library, for tests: it answers from a
// script file beside itself and writes every call it gets to a log file there. Nothing
// leaves the machine.
//
// AppUpLoad.script (bytes as the library sees them, GBK), one "key=value" a line,
// read again at every call:
//   userlogin=1 | 0
//   getGroupSample=1 | 0          getGroupSample.reply=<text>
//   testStart=1 | 0               CancelTestSource=1 | 0
//   upload=1 | 0                  upload.message=<text>   (the answer to every request)
//   rule=<needle>|<1 or 0>|<message>   the first rule whose needle the request holds
//                                      answers instead (any number of rules)
// A missing key answers 1 with an empty text.
//
// AppUpLoad.log: one record per call, "<entry>|<argument>|...\n"; a request is logged
// as "UploadTestSource|<byte count>\n" followed by its bytes and "\n".
//
// Built with FAKE_BARE it has testStart only (a library that lacks the other entries).
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Folder()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&Folder), &info);
    std::string path = info.dli_fname ? info.dli_fname : "";
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::vector<std::pair<std::string, std::string>> Script()
{
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(Folder() + "/AppUpLoad.script", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

std::string Answer(const std::string& key, const std::string& def)
{
    for (const auto& [k, v] : Script())
        if (k == key)
            return v;
    return def;
}

unsigned char Flag(const std::string& key)
{
    return Answer(key, "1") == "1" ? 1 : 0;
}

void Log(const std::string& record)
{
    std::ofstream out(Folder() + "/AppUpLoad.log", std::ios::binary | std::ios::app);
    out << record;
}

// Replies live until the next call, as a library's own buffers do.
std::string& ReplyBuffer()
{
    static std::string reply;
    return reply;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) unsigned char testStart(const char* groupNo, int32_t appID, int32_t sampleNo)
{
    Log(std::string("testStart|") + groupNo + "|" + std::to_string(appID) + "|" + std::to_string(sampleNo) + "\n");
    return Flag("testStart");
}

#ifndef FAKE_BARE
__attribute__((visibility("default"))) unsigned char userlogin()
{
    Log("userlogin\n");
    return Flag("userlogin");
}

__attribute__((visibility("default"))) unsigned char getGroupSample(int32_t appID, char** reply, const char* fields)
{
    Log("getGroupSample|" + std::to_string(appID) + "|" + fields + "\n");
    ReplyBuffer() = Answer("getGroupSample.reply", "");
    *reply = ReplyBuffer().data();
    return Flag("getGroupSample");
}

__attribute__((visibility("default"))) unsigned char CancelTestSource(const char* groupNo, const char* kind,
                                                                      int32_t sampleNo)
{
    Log(std::string("CancelTestSource|") + groupNo + "|" + kind + "|" + std::to_string(sampleNo) + "\n");
    return Flag("CancelTestSource");
}

__attribute__((visibility("default"))) unsigned char UploadTestSource(const char* const* request, int32_t* unused,
                                                                      char** message)
{
    (void)unused;
    const std::string text = *request;
    Log("UploadTestSource|" + std::to_string(text.size()) + "\n" + text + "\n");
    std::string result = Answer("upload", "1");
    std::string answer = Answer("upload.message", "");
    for (const auto& [k, v] : Script()) {
        if (k != "rule")
            continue;
        const auto a = v.find('|');
        const auto b = a == std::string::npos ? a : v.find('|', a + 1);
        if (b == std::string::npos)
            continue;
        if (text.find(v.substr(0, a)) != std::string::npos) {
            result = v.substr(a + 1, b - a - 1);
            answer = v.substr(b + 1);
            break;
        }
    }
    ReplyBuffer() = answer;
    *message = ReplyBuffer().data();
    return result == "1" ? 1 : 0;
}
#endif
}
