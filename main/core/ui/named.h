// Windows build their controls in code and name each one as the form named it:
// settings, lookups and tests find controls by these names.
#pragma once

#include <QLatin1String>

template <class T>
T* Named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}
