// A process that makes the remote-control record as the main program makes it and
// keeps it until it is killed: SIGKILL leaves behind what a crashed or killed main
// program leaves, an object nobody removed and nobody keeps.
#pragma once

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <QString>

#include "main/core/remote_record_layout.h"
#include "platform/shm.h"

class RecordHolder {
public:
    RecordHolder() = default;
    RecordHolder(const RecordHolder&) = delete;
    RecordHolder& operator=(const RecordHolder&) = delete;
    ~RecordHolder() { Kill(); }

    // Forks the holder: it creates the record `name`, hands its bytes to `fill` and
    // waits to be killed. True once the record is made and filled.
    bool Start(const QString& name, const std::function<void(unsigned char*)>& fill)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            plat::SharedMemory shm;
            if (!shm.create(name, remote::RecordSize))
                _exit(1);
            fill(static_cast<unsigned char*>(shm.data()));
            const char ready = 'r';
            (void)!write(fds[1], &ready, 1);
            for (;;)
                pause();
        }
        ::close(fds[1]);
        char ready = 0;
        const bool made = pid_ > 0 && read(fds[0], &ready, 1) == 1;
        ::close(fds[0]);
        return made;
    }
    // SIGKILL, and the child reaped.
    void Kill()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};
