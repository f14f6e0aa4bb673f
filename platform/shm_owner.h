// Whether the program that made a shared-memory object still runs. A POSIX object
// outlives its maker unless removed, and a program that is killed removes nothing:
// its existence says nothing. The maker therefore holds a write lock on the object
// for as long as it keeps it; the kernel drops the lock when the last descriptor of
// the lock's open file goes, however the process ends. The lock is an open-file lock
// (F_OFD_*): the other side can ask whether it is held without taking it, so asking
// never stands in the way of a maker taking over an object left behind.
// Plain C++ and system calls, no Qt: the machine-control library uses it as well.
#pragma once

#include <cerrno>
#include <fcntl.h>

namespace plat {

inline struct flock WholeObject(short type)
{
    struct flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0; // to the end, however large
    return l;
}

// Takes the maker's lock on `fd` without waiting; false when another open file holds
// it (its maker runs).
inline bool TakeOwnerLock(int fd)
{
    struct flock l = WholeObject(F_WRLCK);
    int rc;
    while ((rc = fcntl(fd, F_OFD_SETLK, &l)) != 0 && errno == EINTR) {
    }
    return rc == 0;
}

// True while another open file of the object holds the maker's lock.
inline bool OwnerLockHeld(int fd)
{
    struct flock l = WholeObject(F_RDLCK);
    if (fcntl(fd, F_OFD_GETLK, &l) != 0)
        return false;
    return l.l_type != F_UNLCK;
}

} // namespace plat
