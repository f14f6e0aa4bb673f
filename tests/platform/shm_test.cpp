/*
 * Checks named shared memory between a side that creates it and a side that opens it: access
 * rights, sizes, and who removes the object. Closing the creator removes the name, while a side
 * that opened or joined an existing object only lets go of it. The tests look at the object
 * through system calls and /dev/shm, so the class under test does not vouch for itself.
 */
#include "platform/shm.h"

#include <gtest/gtest.h>

#include <QString>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SharedMemoryTest : public ::testing::Test {
protected:
    // The process id keeps test runs going on at the same time from sharing an object.
    void SetUp() override { name_ = QStringLiteral("XovTestShm%1").arg(getpid()); }
    // Clears what a failed test may have left. If the object is already gone the call fails, and
    // that is ignored.
    void TearDown() override { shm_unlink(posix().constData()); }
    QByteArray posix() const { return "/" + name_.toUtf8(); }
    bool objectExists() const
    {
        struct stat st{};
        return stat(("/dev/shm" + posix()).constData(), &st) == 0;
    }

    QString name_;
};

TEST_F(SharedMemoryTest, CreatorAndOtherSideShareOwnerOnlyMemory)
{
    plat::SharedMemory maker;
    ASSERT_TRUE(maker.create(name_, 2980)) << maker.errorText().toStdString();
    EXPECT_TRUE(maker.isOpen());
    EXPECT_EQ(maker.size(), 2980u);

    const int fd = shm_open(posix().constData(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    struct stat st{};
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The object may be larger than asked for, while size() must report exactly the requested
    // 2980.
    EXPECT_GE(st.st_size, 2980);

    plat::SharedMemory other;
    ASSERT_TRUE(other.open(name_, 2980)) << other.errorText().toStdString();
    const int32_t command = 10;
    memcpy(maker.data(), &command, sizeof command);
    int32_t seen = 0;
    // The two objects map the memory separately, so the 10 arrives here only if both mappings
    // reach the same object.
    memcpy(&seen, other.data(), sizeof seen);
    EXPECT_EQ(seen, 10);

    // The other side closing leaves the object; the maker closing removes it.
    other.close();
    EXPECT_FALSE(other.isOpen());
    EXPECT_TRUE(objectExists());
    maker.close();
    EXPECT_FALSE(objectExists());
}

TEST_F(SharedMemoryTest, OpenRefusesMissingOrTooSmallObjects)
{
    plat::SharedMemory side;
    EXPECT_FALSE(side.open(name_, 16));
    EXPECT_FALSE(side.errorText().isEmpty());

    plat::SharedMemory maker;
    ASSERT_TRUE(maker.create(name_, 64));
    // The object exists but has 64 bytes, so the requested size has to be checked against the real
    // one before mapping.
    EXPECT_FALSE(side.open(name_, 4096)); // reading past its end would crash
    EXPECT_FALSE(side.isOpen());
    EXPECT_FALSE(maker.create(QString(), 16));
    EXPECT_FALSE(side.open(name_, 0));
}

TEST_F(SharedMemoryTest, CreateOnAnExistingObjectJoinsItWithoutRemovingIt)
{
    plat::SharedMemory first;
    ASSERT_TRUE(first.create(name_, 128));
    static_cast<char*>(first.data())[0] = 'x';
    {
        plat::SharedMemory second;
        ASSERT_TRUE(second.create(name_, 128));
        // Joining must not clear the memory, or a second maker would wipe data the first side is
        // using.
        EXPECT_EQ(static_cast<char*>(second.data())[0], 'x');
    }
    // The second object was destroyed at the brace above. It did not make the memory, so the name
    // must still be there.
    EXPECT_TRUE(objectExists());
}

TEST_F(SharedMemoryTest, WindowsStyleNamesAreMapped)
{
    plat::SharedMemory maker;
    const QString winName = QStringLiteral("Local\\") + name_;
    ASSERT_TRUE(maker.create(winName, 32)) << maker.errorText().toStdString();
    plat::SharedMemory other;
    // The test asks only that both sides reach the same object by the prefixed name, not what that
    // name becomes.
    EXPECT_TRUE(other.open(winName, 32));
    maker.close();
}

TEST_F(SharedMemoryTest, OnlyAnObjectLeftBehindIsRemoved)
{
    EXPECT_FALSE(plat::SharedMemory::removeLeftBehind(name_)) << "none there";

    // A maker that runs keeps its object, also from this process's own maker.
    {
        plat::SharedMemory maker;
        ASSERT_TRUE(maker.create(name_, 64));
        EXPECT_FALSE(plat::SharedMemory::removeLeftBehind(name_));
        EXPECT_TRUE(objectExists());
    }

    // A maker killed removes nothing: its object stays until removed.
    int ready[2];
    // The child reports through this pipe once create has returned. The blocking read below waits
    // for that, so the checks cannot run before the object exists.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        plat::SharedMemory maker;
        const char made = maker.create(name_, 64) ? 'y' : 'n';
        (void)!write(ready[1], &made, 1);
        // The child must not leave this block, or it would carry on with the test as a second
        // copy. The loop is needed because pause returns after a handled signal.
        for (;;)
            pause();
    }
    char made = 0;
    ASSERT_EQ(read(ready[0], &made, 1), 1);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(made, 'y');
    EXPECT_FALSE(plat::SharedMemory::removeLeftBehind(name_)) << "its maker runs in another process";
    // SIGKILL cannot be caught, so the maker's destructor does not run and the object stays.
    kill(child, SIGKILL);
    // Waits until the child is really gone, since a maker that still runs would keep its object.
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(objectExists());
    EXPECT_TRUE(plat::SharedMemory::removeLeftBehind(name_));
    EXPECT_FALSE(objectExists());
}

} // namespace
