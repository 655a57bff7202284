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
#include "fileio.h"
#include "mudvar.h"
#include "nodename.h"
#include "update.h"

namespace {

int calls = 0;      // pwrite calls since the test began
int stall_at = -1;  // the call that takes no byte; -1: none
size_t part = 0;    // when not 0, the most bytes a call takes
off_t limit = 0;    // when not 0, a size limit: bytes from here on fail with EFBIG
bool dead = false;  // set by the first EFBIG when dying: every later call fails with EIO
bool dying = false;

}  // namespace

extern "C" ssize_t pwrite(int fd, const void *buf, size_t n, off_t off) {
  if (calls++ == stall_at) return 0;
  if (dead) {
    errno = EIO;
    return -1;
  }
  if (limit && off >= limit) {
    dead = dying;
    errno = EFBIG;
    return -1;
  }
  if (limit && off + static_cast<off_t>(n) > limit) n = static_cast<size_t>(limit - off);
  return syscall(SYS_pwrite64, fd, buf, part && n > part ? part : n, off);
}

namespace {

std::string ReadFile(const char *name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

const field_def *NodeField(const char *name) {
  for (int i = 0; i < node_kind.nfields; i++)
    if (std::strcmp(node_kind.fields[i].name, name) == 0) return &node_kind.fields[i];
  return nullptr;
}

class WriteAll : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.emplace();
    calls = 0;
    stall_at = -1;
    part = 0;
    limit = 0;
    dead = dying = false;
  }
  void TearDown() override {
    stall_at = -1;
    part = 0;
    limit = 0;
    dead = dying = false;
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
  int lock;
  EXPECT_EQ(lock_rewrite(fd, true, t, f, lock, nullptr), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_STREQ(f.op, "write");
  EXPECT_EQ(f.name, lock_name);
  struct stat st;
  EXPECT_NE(stat(lock_name, &st), 0);
  close(fd);
}

// A size limit inside the door path: the two fields before it go out
// whole, the path's first bytes, then EFBIG. The path's part goes back, and
// the fields before it: the file is byte for byte as it was, the first
// error told, nothing named as torn.
TEST_F(WriteAll, AFieldThatFailsPartWayGoesBack) {
  std::string file(sizeof(TCONFIGREC), '\x07');
  std::ofstream(node_name(1), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
  std::string path = "/new/path/that/is/long/enough/xx/";
  std::string field = static_cast<char>(path.size()) + path;
  std::vector<uint8_t> to(field.begin(), field.end());
  std::vector<edit> edits = {{NodeField("sysop-name"), {2, 'A', 'B'}}, {NodeField("bbs-name"), {1, 'C'}},
                             {NodeField("door-path"), to}};
  limit = offsetof(TCONFIGREC, PATH) + 20;
  for (bool die : {false, true}) {
    dying = die;
    dead = false;
    std::vector<uint8_t> rec(sizeof(TCONFIGREC), 0);
    errno = 0;
    updated u = update_rec(node_name(1).c_str(), node_kind, rec.data(), up_start::defaults, edits);
    EXPECT_EQ(u.how, up_how::error);
    EXPECT_EQ(errno, EFBIG) << "the first error is told";
    if (!die) {
      EXPECT_TRUE(u.torn.empty());
      EXPECT_EQ(ReadFile(node_name(1).c_str()), file);
      continue;
    }
    // Putting back failed too: every field that may differ is named, the
    // part-written one first.
    std::vector<std::string> torn;
    for (const field_def *f : u.torn) torn.push_back(f->name);
    EXPECT_EQ(torn, (std::vector<std::string>{"door-path", "sysop-name", "bbs-name"}));
  }
}

// A short file written whole that fails part-way: its bytes and its length
// come back.
TEST_F(WriteAll, AShortFileThatFailsPartWayGoesBack) {
  std::string file(50, '\x07');
  std::ofstream(node_name(1), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
  std::vector<uint8_t> rec(sizeof(TCONFIGREC), 0);
  limit = 120;
  updated u = update_rec(node_name(1).c_str(), node_kind, rec.data(), up_start::defaults, {});
  EXPECT_EQ(u.how, up_how::error);
  EXPECT_EQ(errno, EFBIG);
  EXPECT_TRUE(u.torn.empty());
  EXPECT_EQ(ReadFile(node_name(1).c_str()), file);
}

// The lock table's rewrite over a longer and a shorter old file fails
// part-way: the old bytes and the old length come back. When that fails as
// well, the fault says the table may be torn.
TEST_F(WriteAll, ALockTableThatFailsPartWayGoesBack) {
  for (std::size_t size : {std::size_t{100}, std::size_t{300}})
    for (bool die : {false, true}) {
      std::string file(size, 'o');
      std::ofstream(lock_name, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
      int fd = open(lock_name, O_RDWR | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      TLOCKFILE t{};
      lock_fault f{};
      limit = 60;
      dying = die;
      dead = false;
      int lock;
      EXPECT_EQ(lock_rewrite(fd, false, t, f, lock, nullptr), -1);
      EXPECT_EQ(errno, EFBIG);
      EXPECT_STREQ(f.op, "write");
      EXPECT_EQ(f.torn, die) << size;
      if (!die) {
        EXPECT_EQ(ReadFile(lock_name), file) << size;
      }
      close(fd);
      limit = 0;
    }
}

}  // namespace
