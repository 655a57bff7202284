// A write that the kernel ends without taking a byte and without an error
// still fails with errno, through every helper that writes a record: the
// callers report errno and must never find it unset. pwrite is replaced in
// this program, so that one chosen call takes no byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "fields.h"
#include "harness/env.h"
#include "locktable.h"
#include "mudvar.h"
#include "nodename.h"
#include "update.h"

namespace {

int calls = 0;      // pwrite calls since the test began
int stall_at = -1;  // the call that takes no byte; -1: none
size_t part = 0;    // when not 0, the most bytes a call takes

}  // namespace

extern "C" ssize_t pwrite(int fd, const void *buf, size_t n, off_t off) {
  if (calls++ == stall_at) return 0;
  return syscall(SYS_pwrite64, fd, buf, part && n > part ? part : n, off);
}

namespace {

std::string ReadFile(const char *name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class WriteAll : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.emplace();
    calls = 0;
    stall_at = -1;
    part = 0;
  }
  void TearDown() override {
    stall_at = -1;
    part = 0;
    dir_.reset();
  }
  std::optional<term::InTempDir> dir_;
};

// The first call, or one after others took a part each: -1 and EIO,
// whatever errno held before. Parts that all arrive make the whole write.
TEST_F(WriteAll, AWriteThatTakesNothingFailsWithEio) {
  int fd = open("f", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::string bytes(300, 'x');
  for (int at : {0, 1, 2}) {
    calls = 0;
    stall_at = at;
    part = 100;
    errno = 0;
    EXPECT_EQ(write_all(fd, bytes.data(), bytes.size()), -1) << "stalled at call " << at;
    EXPECT_EQ(errno, EIO) << "stalled at call " << at;
  }
  stall_at = -1;
  EXPECT_EQ(write_all(fd, bytes.data(), bytes.size(), 100), 0);
  EXPECT_EQ(ReadFile("f"), std::string(400, 'x'));
  close(fd);
}

// The second of two fields takes nothing: the update fails with EIO, and
// the first field goes back, so the file is as it was.
TEST_F(WriteAll, AnUpdateThatStallsFailsWithEioAndPutsBack) {
  std::string file(sizeof(TCONFIGREC), '\x07');
  std::ofstream(node_name(1), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
  const field_def &sysop = node_fields[0], &bbs = node_fields[1];
  ASSERT_STREQ(sysop.name, "sysop-name");
  ASSERT_STREQ(bbs.name, "bbs-name");
  std::vector<edit> edits = {{&sysop, {2, 'A', 'B'}}, {&bbs, {1, 'C'}}};
  std::vector<uint8_t> rec(sizeof(TCONFIGREC), 0);
  stall_at = 1;
  errno = 0;
  updated u = update_rec(node_name(1).c_str(), node_kind, rec.data(), up_start::defaults, edits);
  EXPECT_EQ(u.how, up_how::error);
  EXPECT_EQ(errno, EIO);
  EXPECT_FALSE(u.not_regular);
  EXPECT_EQ(ReadFile(node_name(1).c_str()), file);
}

// The lock table's first write takes nothing: -1 with EIO, the step named,
// and a file made for it goes again.
TEST_F(WriteAll, ALockTableThatStallsFailsWithEio) {
  int fd = open(lock_name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  TLOCKFILE t{};
  lock_fault f{};
  stall_at = 0;
  errno = 0;
  EXPECT_EQ(lock_rewrite(fd, true, t, f), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_STREQ(f.op, "write");
  EXPECT_EQ(f.name, lock_name);
  struct stat st;
  EXPECT_NE(stat(lock_name, &st), 0);
  close(fd);
}

}  // namespace
