#include "dllcaller/umc_library.h"

#include <dlfcn.h>

UmcLibrary::~UmcLibrary()
{
    Release();
}

bool UmcLibrary::Load(const QString& path)
{
    // Only the full path given, never a search through the library path.
    void* h = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        error_ = e ? QString::fromLocal8Bit(e) : QString();
        return false;
    }
    // Loading the same file again hands back the same handle with one more
    // reference: the older reference goes, so one Release unloads it.
    if (handle_)
        dlclose(handle_);
    handle_ = h;
    return true;
}

void UmcLibrary::Release()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

void* UmcLibrary::Symbol(const char* name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}
