/*
 * Gives the simulator a serial line made of a pseudo-terminal that a client opens through a
 * symbolic link. Open() builds the pair, the link and a read notifier in turn and closes the
 * descriptors again if a step fails. Bytes from the client then leave as Received signals, and
 * Write() carries bytes the other way. Close() keeps the link and its path, so Reopen() can come
 * back at the same place; the destructor removes the link.
 */
#include "sim/simpty.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>

namespace xovsim {

PtyEndpoint::PtyEndpoint(QObject* parent) : QObject(parent) {}

PtyEndpoint::~PtyEndpoint()
{
    Close();
    if (!link_.isEmpty()) {
        // lstat looks at the link itself, so a plain file that has since taken its place is left
        // alone.
        struct stat st;
        const QByteArray path = QFile::encodeName(link_);
        if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(path.constData());
    }
}

bool PtyEndpoint::Open(const QString& linkPath, QString* error)
{
    // The message is built before Close(), whose system calls could overwrite errno.
    auto fail = [&](const QString& what) {
        if (error)
            *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        Close();
        return false;
    };
    Close();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0)
        return fail(QStringLiteral("posix_openpt"));
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return fail(QStringLiteral("grantpt/unlockpt"));
    const char* name = ::ptsname(master_);
    if (!name)
        return fail(QStringLiteral("ptsname"));
    device_ = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0)
        return fail(QStringLiteral("open ") + device_);
    termios tio;
    if (::tcgetattr(slave_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
    }

    const QByteArray path = QFile::encodeName(linkPath);
    struct stat st;
    if (::lstat(path.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            errno = EEXIST;
            return fail(QStringLiteral("refusing to replace ") + linkPath);
        }
        ::unlink(path.constData());
    }
    if (::symlink(name, path.constData()) != 0)
        return fail(QStringLiteral("symlink ") + linkPath);
    link_ = linkPath;

    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    return true;
}

bool PtyEndpoint::Reopen(QString* error)
{
    const QString link = link_;
    Close();
    return Open(link, error);
}

void PtyEndpoint::Close()
{
    // The notifier goes before its descriptor is closed, so it is not left watching a number the
    // system may hand out again.
    delete notifier_;
    notifier_ = nullptr;
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

void PtyEndpoint::Write(const QByteArray& bytes)
{
    if (master_ < 0)
        return;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(master_, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // a full terminal buffer loses the rest, as a line would
        }
        p += n;
        left -= n;
    }
}

void PtyEndpoint::OnReadable()
{
    // Reads until the non-blocking master has nothing left, at most 512 bytes at a time, so one
    // request may arrive spread over several signals.
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            emit Received(QByteArray(buf, int(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

} // namespace xovsim
