// Named shared memory for the remote-control record: a POSIX object created
// owner-only (0600). Unlike a Windows mapping it outlives the process unless
// removed, so the creator unlinks it when it is closed.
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

    // Creates (or opens an existing object of the same name, sized to `size`) and maps it.
    // Only a newly made object is removed again by close(). An object of another
    // user is refused.
    bool create(const QString& name, size_t size);
    // Opens an existing object and maps it (the other side of the record).
    bool open(const QString& name, size_t size);
    void close();

    bool isOpen() const { return data_ != nullptr; }
    void* data() const { return data_; }
    size_t size() const { return size_; }
    const QString& errorText() const { return error_; }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
    QString name_;
    bool owner_ = false;
    QString error_;
};

} // namespace plat
