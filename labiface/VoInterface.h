// Exports of the laboratory-server interface library, shared with the main program.
#pragma once

#if defined(_WIN32)
#define VO_API __declspec(dllexport)
#else
#define VO_API __attribute__((visibility("default")))
#endif

extern "C" {
// Version of this library's interface; lets the host check what it loaded.
VO_API int VoInterfaceVersion();
}
