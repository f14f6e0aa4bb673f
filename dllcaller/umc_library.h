// The machine-control library as the example caller uses it: loaded at run time by
// full path, and every export looked up by its name right before its call, so a
// library that lacks one still serves the others.
#pragma once

#include <QString>

class UmcLibrary {
public:
    UmcLibrary() = default;
    ~UmcLibrary();
    UmcLibrary(const UmcLibrary&) = delete;
    UmcLibrary& operator=(const UmcLibrary&) = delete;

    // Loads the library at `path`; the handle of the latest load is the one in use.
    // False (the previous handle kept) when it cannot be loaded.
    bool Load(const QString& path);
    void Release();
    bool Loaded() const { return handle_ != nullptr; }
    QString LastError() const { return error_; }

    // The export `name` as a function of type F, or null (also when nothing is loaded).
    template <class F>
    F* Find(const char* name) const
    {
        return reinterpret_cast<F*>(Symbol(name));
    }

private:
    void* Symbol(const char* name) const;

    void* handle_ = nullptr;
    QString error_;
};
