// POSIX shared memory for the remote-control record.
#include "platform/shm.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shm_owner.h"

namespace plat {

namespace {

// Windows names may hold "\" ("Local\xxx"); a POSIX name is one "/" and no other.
QByteArray PosixName(const QString& name)
{
    QString n = name;
    n.replace(u'/', u'_');
    n.replace(u'\\', u'_');
    return "/" + n.toUtf8();
}

QString ErrnoText(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
}

} // namespace

SharedMemory::~SharedMemory()
{
    close();
}

bool SharedMemory::create(const QString& name, size_t size)
{
    close();
    error_.clear();
    if (name.isEmpty() || size == 0) {
        error_ = QStringLiteral("invalid name or size");
        return false;
    }
    const QByteArray posix = PosixName(name);
    bool created = true;
    int fd = shm_open(posix.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = shm_open(posix.constData(), O_RDWR, 0);
    }
    if (fd < 0) {
        error_ = ErrnoText("shm_open");
        return false;
    }
    auto fail = [&](const QString& text) {
        error_ = text;
        ::close(fd);
        if (created)
            shm_unlink(posix.constData());
        return false;
    };
    struct stat st{};
    if (fstat(fd, &st) != 0)
        return fail(ErrnoText("fstat"));
    // An object left by someone else could feed commands into the record.
    if (st.st_uid != geteuid())
        return fail(QStringLiteral("shared memory %1 belongs to another user").arg(QString::fromUtf8(posix)));
    // The maker's lock: a new object's, or one whose maker has ended (killed, it could
    // not remove it) and that is taken over. When another running program holds it,
    // this side joins that program's object and leaves it to its maker.
    const bool owner = TakeOwnerLock(fd);
    if (owner && (st.st_mode & 077) != 0)
        fchmod(fd, 0600);
    if (static_cast<size_t>(st.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0)
        return fail(ErrnoText("ftruncate"));
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
        return fail(ErrnoText("mmap"));
    data_ = p;
    size_ = size;
    name_ = name;
    owner_ = owner;
    if (owner)
        fd_ = fd; // the lock lives as long as this descriptor
    else
        ::close(fd);
    return true;
}

bool SharedMemory::removeLeftBehind(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QByteArray posix = PosixName(name);
    const int fd = shm_open(posix.constData(), O_RDWR, 0);
    if (fd < 0)
        return false;
    struct stat st{};
    const bool ours = fstat(fd, &st) == 0 && st.st_uid == geteuid();
    // Asked under the maker's lock, taken here: a maker starting meanwhile cannot take
    // the object over between the question and the removal.
    const bool free = ours && TakeOwnerLock(fd);
    const bool removed = free && shm_unlink(posix.constData()) == 0;
    ::close(fd);
    return removed;
}

bool SharedMemory::open(const QString& name, size_t size)
{
    close();
    error_.clear();
    if (name.isEmpty() || size == 0) {
        error_ = QStringLiteral("invalid name or size");
        return false;
    }
    const QByteArray posix = PosixName(name);
    const int fd = shm_open(posix.constData(), O_RDWR, 0);
    if (fd < 0) {
        error_ = ErrnoText("shm_open");
        return false;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
        error_ = QStringLiteral("shared memory %1 belongs to another user").arg(QString::fromUtf8(posix));
        ::close(fd);
        return false;
    }
    // Touching pages beyond the object's end would kill the process (SIGBUS).
    if (static_cast<size_t>(st.st_size) < size) {
        error_ = QStringLiteral("shared memory %1 is smaller than %2 bytes").arg(QString::fromUtf8(posix)).arg(size);
        ::close(fd);
        return false;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) {
        error_ = ErrnoText("mmap");
        return false;
    }
    data_ = p;
    size_ = size;
    name_ = name;
    owner_ = false;
    return true;
}

void SharedMemory::close()
{
    if (data_)
        munmap(data_, size_);
    if (owner_ && !name_.isEmpty())
        shm_unlink(PosixName(name_).constData());
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    data_ = nullptr;
    size_ = 0;
    name_.clear();
    owner_ = false;
}

} // namespace plat
