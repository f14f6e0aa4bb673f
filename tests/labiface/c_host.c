/* A plain C host of VoInterface: loads the library with dlopen, looks up its ten
 * exports by name and runs one step given on the command line, printing what came
 * back. It has no Qt of its own, like a host written against the header alone.
 *
 *   c_host LIBRARY names            every export found: "found 10"
 *   c_host LIBRARY stamp NUMBER     SetupGH(NUMBER); GetLoginGH: "1 <50 bytes hex>" or "0 <untouched hex>"
 *   c_host LIBRARY login            LoginReceiveServer without a QApplication: "0" or "1"
 *   c_host LIBRARY query            GetSampleData: "1 <count>" or "0 untouched"
 */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "labiface/VoInterface.h"

static const char* const kNames[10] = {"GetSampleData", "GetBackFlag", "GetLoginGH", "SetupGH",
                                       "ShowTestData",  "EndTest",     "PutTestCurve", "PutTestData",
                                       "StartTest",     "LoginReceiveServer"};

static void PrintHex(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        printf("%02x", p[i]);
    printf("\n");
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        printf("dlopen failed: %s\n", dlerror());
        return 1;
    }
    if (strcmp(argv[2], "names") == 0) {
        int found = 0;
        for (int i = 0; i < 10; ++i)
            found += dlsym(lib, kNames[i]) != NULL;
        printf("found %d\n", found);
        return 0;
    }
    if (strcmp(argv[2], "stamp") == 0 && argc > 3) {
        void (*setupGH)(const char*) = (void (*)(const char*))dlsym(lib, "SetupGH");
        VoBool (*getLoginGH)(uint8_t*) = (VoBool(*)(uint8_t*))dlsym(lib, "GetLoginGH");
        uint8_t stamp[VO_LOGIN_STAMP_SIZE];
        memset(stamp, 0xEE, sizeof stamp);
        setupGH(argv[3]);
        VoBool ok = getLoginGH(stamp);
        printf("%d ", (int)ok);
        PrintHex(stamp, sizeof stamp);
        return 0;
    }
    if (strcmp(argv[2], "login") == 0) {
        VoBool (*login)(uint8_t*) = (VoBool(*)(uint8_t*))dlsym(lib, "LoginReceiveServer");
        static SampleList list;
        printf("%d\n", (int)login((uint8_t*)&list));
        return 0;
    }
    if (strcmp(argv[2], "query") == 0) {
        VoBool (*query)(const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                        const char*, uint8_t*) =
            (VoBool(*)(const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                       const char*, uint8_t*))dlsym(lib, "GetSampleData");
        static SampleList list;
        memset(&list, 0xEE, sizeof list);
        VoBool ok = query("op", "HN", "", "", "", "", "", "", (uint8_t*)&list);
        if (ok)
            printf("1 %d\n", (int)list.count);
        else
            printf("0 %s\n", list.count == (int32_t)0xEEEEEEEE ? "untouched" : "changed");
        return 0;
    }
    return 2;
}
