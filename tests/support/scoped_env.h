// An environment variable set for the length of a scope, and put back as it was
// (unset again where it was unset) when the scope ends.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : name_(name), saved_(qgetenv(name)) {}
    ScopedEnv(const char* name, const QByteArray& value) : ScopedEnv(name) { qputenv(name_, value); }
    ~ScopedEnv()
    {
        if (saved_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, saved_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray saved_;
};
