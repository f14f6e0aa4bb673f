#include "main/core/hook.h"

#include <algorithm>
#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    std::vector<const HookBase*> live;
};

Registry& Seams()
{
    // Never destroyed: seams of static objects leave after the registry would.
    static Registry* r = new Registry;
    return *r;
}

} // namespace

HookBase::HookBase(const char* name) : name_(name)
{
    Registry& r = Seams();
    std::lock_guard<std::mutex> g(r.lock);
    r.live.push_back(this);
}

HookBase::HookBase(const HookBase& other) : HookBase(other.name_) {}

HookBase::~HookBase()
{
    Registry& r = Seams();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = std::find(r.live.rbegin(), r.live.rend(), this);
    if (it != r.live.rend())
        r.live.erase(std::next(it).base());
}

static QStringList Names(bool unboundOnly)
{
    Registry& r = Seams();
    std::lock_guard<std::mutex> g(r.lock);
    QStringList out;
    for (const HookBase* h : r.live) {
        if (!unboundOnly || !h->HookBound())
            out << QString::fromUtf8(h->HookName());
    }
    out.removeDuplicates();
    out.sort();
    return out;
}

QStringList LiveHookNames() { return Names(false); }

QStringList UnboundHookNames()
{
    // A name counts as bound when any live seat of it is bound: a window's own copy
    // of a service record (and a test's spare one) must not hide the program's.
    QStringList bound;
    {
        Registry& r = Seams();
        std::lock_guard<std::mutex> g(r.lock);
        for (const HookBase* h : r.live)
            if (h->HookBound())
                bound << QString::fromUtf8(h->HookName());
    }
    QStringList out;
    for (const QString& n : Names(true))
        if (!bound.contains(n))
            out << n;
    return out;
}
