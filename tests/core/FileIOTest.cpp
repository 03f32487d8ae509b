#include "core/FileIO.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/TestUtil.h"

namespace {

// Exit status of a child process that tries to open `path`: 0 opened, 1 refused.
int openFromChildProcess(const std::string& path) {
    pid_t pid = fork();
    if (pid == 0) {
        FileIO file;
        _exit(file.open(path) ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    return WEXITSTATUS(status);
}

} // namespace

TEST(FileIOTest, CreateAndOpenRefuseWrongState) {
    testutil::TempDir dir;
    std::string path = dir.file("world.kelmorvane");
    FileIO file;
    EXPECT_FALSE(file.open(path));
    EXPECT_FALSE(file.isOpen());
    ASSERT_TRUE(file.create(path));
    EXPECT_TRUE(file.isOpen());
    EXPECT_TRUE(file.lock());
    file.close();
    EXPECT_FALSE(file.isOpen());

    FileIO again;
    EXPECT_FALSE(again.create(path)); // exists already
    EXPECT_FALSE(again.isOpen());
    EXPECT_TRUE(again.open(path));
}

TEST(FileIOTest, HeldFileCannotBeOpenedAgainInThisProcessOrAnother) {
    testutil::TempDir dir;
    std::string path = dir.file("held");
    {
        FileIO holder;
        ASSERT_TRUE(holder.create(path));
        FileIO second;
        EXPECT_FALSE(second.open(path));
        EXPECT_FALSE(second.isOpen());
        EXPECT_EQ(openFromChildProcess(path), 1);

        // Another descriptor of the same file closing must not end the lock
        // (as it would with a process-wide record lock).
        int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ::close(other);
        EXPECT_FALSE(second.open(path));
        EXPECT_EQ(openFromChildProcess(path), 1);
    }
    // Closing (here: destroying) the holder releases the lock.
    EXPECT_EQ(openFromChildProcess(path), 0);
    FileIO reopened;
    EXPECT_TRUE(reopened.open(path));
}

TEST(FileIOTest, PositionedReadsAndWrites) {
    testutil::TempDir dir;
    FileIO file;
    ASSERT_TRUE(file.create(dir.file("data")));
    EXPECT_EQ(file.size(), 0u);
    const char text[] = "0123456789abcdef";
    ASSERT_TRUE(file.write(0, text, 16));
    ASSERT_TRUE(file.write(4, "XY", 2));
    EXPECT_EQ(file.size(), 16u);

    char buffer[16] = {};
    ASSERT_TRUE(file.read(2, buffer, 6));
    EXPECT_EQ(std::string(buffer, 6), "23XY67");
    EXPECT_TRUE(file.read(6, buffer, 10)); // exactly up to the end
    EXPECT_FALSE(file.read(12, buffer, 10)); // 4 bytes before the end
    EXPECT_FALSE(file.read(16, buffer, 1));
    EXPECT_TRUE(file.read(16, buffer, 0));

    // Offsets beyond 4 GiB; the gap reads as zeros.
    const uint64_t far = (uint64_t{1} << 33) + 3;
    ASSERT_TRUE(file.write(far, "end", 3));
    EXPECT_EQ(file.size(), far + 3);
    ASSERT_TRUE(file.read(far - 2, buffer, 5));
    EXPECT_EQ(std::string(buffer, 5), std::string("\0\0end", 5));
    EXPECT_TRUE(file.sync());
    int plain = ::open(dir.file("data").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(plain, 0);
    char head[16] = {};
    EXPECT_EQ(::read(plain, head, 16), 16);
    ::close(plain);
    EXPECT_EQ(std::string(head, 16), "0123XY6789abcdef");
}

TEST(FileIOTest, RefusesWithoutHandleAndOversizedTransfers) {
    testutil::TempDir dir;
    FileIO file;
    char byte = 0;
    EXPECT_FALSE(file.read(0, &byte, 1));
    EXPECT_FALSE(file.write(0, &byte, 1));
    EXPECT_FALSE(file.sync());
    EXPECT_FALSE(file.lock());
    EXPECT_EQ(file.size(), 0u);

    ASSERT_TRUE(file.create(dir.file("data")));
    // One transfer moves less than 4 GiB: refused before touching the buffer.
    EXPECT_FALSE(file.read(0, &byte, size_t{1} << 32));
    EXPECT_FALSE(file.write(0, &byte, size_t{1} << 32));
    // An offset that does not fit a signed 64-bit file position.
    EXPECT_FALSE(file.write(~uint64_t{0} - 1, &byte, 1));
    EXPECT_EQ(file.size(), 0u);
}
