// A seam between a unit and the program that assembles it: a std::function that
// knows its own name and is listed while it lives, so the program can tell which of
// its seams are still bound to nothing. A unit calls it like any std::function and
// still checks that it is bound where it runs without the program (tests, tools).
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>
#include <QString>
#include <QStringList>

// Runs a seam or callback when it is bound; an unbound one does nothing here
// because the caller has nothing to ask of it.
inline void CallIfBound(const std::function<void()>& f)
{
    if (f)
        f();
}

class HookBase {
public:
    explicit HookBase(const char* name);
    HookBase(const HookBase& other);
    HookBase& operator=(const HookBase&) { return *this; } // the name stays with the seat
    virtual ~HookBase();

    const char* HookName() const { return name_; }
    virtual bool HookBound() const = 0;

private:
    const char* name_;
};

template <class Sig>
class Hook : public HookBase, public std::function<Sig> {
public:
    using Fn = std::function<Sig>;
    explicit Hook(const char* name) : HookBase(name) {}
    template <class F>
        requires(!std::is_base_of_v<HookBase, std::decay_t<F>>)
    Hook(const char* name, F&& f) : HookBase(name), Fn(std::forward<F>(f)) {}
    Hook(const Hook& other) = default;
    Hook& operator=(const Hook& other)
    {
        Fn::operator=(static_cast<const Fn&>(other));
        return *this;
    }
    template <class F>
        requires(!std::is_base_of_v<HookBase, std::decay_t<F>>)
    Hook& operator=(F&& f)
    {
        Fn::operator=(std::forward<F>(f));
        return *this;
    }
    Hook& operator=(std::nullptr_t)
    {
        Fn::operator=(nullptr);
        return *this;
    }
    bool HookBound() const override { return static_cast<bool>(static_cast<const Fn&>(*this)); }
};

// The seams alive now, by name; a name held by several live seats is listed once.
QStringList LiveHookNames();
// Those of them bound to nothing, sorted.
QStringList UnboundHookNames();
