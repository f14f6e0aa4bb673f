// Named shared memory for the remote-control record: a POSIX object created
// owner-only (0600). Unlike a Windows mapping it outlives the process unless
// removed, so the maker unlinks it when it is closed, and holds the maker's lock
// (platform/shm_owner.h) while it keeps it, so that the other side can tell a running
// maker from an object that a killed one left behind.
#pragma once

#include <cstddef>
#include <QString>

namespace plat {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates (or opens an existing object of the same name, sized to `size`) and maps
    // it. A new object, or one left behind by a maker that has ended, becomes this
    // side's: it holds the maker's lock until close(), which removes the object. An
    // object whose maker still runs is joined and left to it. An object of another
    // user is refused.
    bool create(const QString& name, size_t size);
    // Removes the object `name` when it is this user's and no maker keeps it: one that
    // a killed maker left behind. False when there is none, or it is another user's,
    // or its maker still runs.
    static bool removeLeftBehind(const QString& name);
    // Opens an existing object and maps it (the other side of the record).
    bool open(const QString& name, size_t size);
    void close();

    bool isOpen() const { return data_ != nullptr; }
    // True when create() made the object or took it over: this side is its maker.
    bool isOwner() const { return owner_; }
    void* data() const { return data_; }
    size_t size() const { return size_; }
    const QString& errorText() const { return error_; }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
    QString name_;
    bool owner_ = false;
    int fd_ = -1; // the maker's, holding its lock
    QString error_;
};

} // namespace plat
