// The three configuration files: first-run defaults byte for byte, and what
// missing, short, exact and longer files become through load and save.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "harness/defaults.h"
#include "harness/env.h"
#include "current.h"
#include "mudvar.h"
#include "update.h"

namespace {

using Bytes = std::string;

Bytes ReadFile(const char *name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Written with an old time stamp, so that any rewrite shows.
void WriteOld(const char *name, const Bytes &b) {
  std::ofstream(name, std::ios::binary | std::ios::trunc).write(b.data(), static_cast<std::streamsize>(b.size()));
  term::MakeOld(name);
}

// A pattern with no zero byte, different at every offset.
Bytes Pattern(std::size_t n, int seed) {
  Bytes b(n, 0);
  for (std::size_t k = 0; k < n; k++) b[k] = static_cast<char>(1 + (k * 7 + static_cast<std::size_t>(seed)) % 251);
  return b;
}

Bytes Put(Bytes b, std::size_t at, std::string_view s) {
  b.replace(at, s.size(), s);
  return b;
}

// One configuration file: its record, its operations, the whole file that a
// first run writes, and the byte ranges [from, to) that its defaults set.
struct RecFile {
  const char *what, *name;
  const rec_kind *kind;
  void *rec;
  std::size_t size;
  void (*load)(), (*save)();
  void (*into)(char *);  // the defaults into a record of one's own
  Bytes first_run;
  std::vector<std::pair<std::size_t, std::size_t>> set_by_defaults;
};

template <class rec_type, void (*def_fn)(rec_type &)>
void Into(char *b) {
  rec_type r;
  std::memcpy(&r, b, sizeof r);
  def_fn(r);
  std::memcpy(b, &r, sizeof r);
}

// n bytes from off.
std::pair<std::size_t, std::size_t> At(std::size_t off, std::size_t n) { return {off, off + n}; }

std::vector<RecFile> Files() {
  Bytes node = term::DefaultRec(), maint = term::DefaultMaint(), setup = term::DefaultSetup();
  return {
      // WFC, TIMEMAX and the bytes past each text are left.
      {"node", "umbr5.dat", &node_kind, &CFG, sizeof CFG, LOADCFG, SAVECFG, Into<TCONFIGREC, DEFAULT>, node,
       {At(offsetof(TCONFIGREC, COMPORT), 11), At(offsetof(TCONFIGREC, DOORTYPE), 1),
        At(offsetof(TCONFIGREC, BBSNAME), 9), At(offsetof(TCONFIGREC, SYSOPNAME), 4),
        At(offsetof(TCONFIGREC, PATH), 17), At(offsetof(TCONFIGREC, MULTINODE), 1), At(offsetof(TCONFIGREC, DELAY), 2),
        At(offsetof(TCONFIGREC, ALTCOMMIO), 1), At(offsetof(TCONFIGREC, DAEMON), 1),
        At(offsetof(TCONFIGREC, ANSWER), 4), At(offsetof(TCONFIGREC, INITS), 4),
        At(offsetof(TCONFIGREC, SYSOPKEYS), 1), At(offsetof(TCONFIGREC, RESERVED), 2)}},
      // The fillers at 1 and 513 are left.
      {"maint", "maint.dat", &maint_kind, &MAINTCFG, sizeof MAINTCFG, LOADMAINT, SAVEMAINT, Into<TMAINTREC, DEFMAINT>, maint, {{0, 1}, {2, 513}}},
      // The bytes of BP past "L:7" are left.
      {"setup", "setup.dat", &game_kind, &CFG3, sizeof CFG3, LOADCFG3, SAVECFG3, Into<TCFG3REC, DEFCFG3>, setup, {{0, 4}, {256, 356}}},
  };
}

Bytes Rec(const RecFile &f) { return {static_cast<const char *>(f.rec), f.size}; }

// The field of kind k that umbrctl calls name, or the one that begins at
// offset off; the test stops when the table has no such field.
const field_def &Field(const rec_kind &k, std::string_view name) {
  for (int n = 0; n < k.nfields; n++)
    if (k.fields[n].name == name) return k.fields[n];
  ADD_FAILURE() << k.what << " has no field " << name;
  throw std::logic_error("no such field");
}
const field_def &FieldAt(const rec_kind &k, unsigned off) {
  for (int n = 0; n < k.nfields; n++)
    if (k.fields[n].off == off) return k.fields[n];
  ADD_FAILURE() << k.what << " has no field at " << off;
  throw std::logic_error("no such field");
}

// Each test runs in a fresh directory with the records cleared, as at
// start-up, and gives the old working directory back.
class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.emplace();
    Clear();
    I = 5;
  }
  void TearDown() override { dir_.reset(); }
  static void Clear() {
    std::memset(&CFG, 0, sizeof CFG);
    std::memset(&MAINTCFG, 0, sizeof MAINTCFG);
    std::memset(&CFG3, 0, sizeof CFG3);
  }
  std::optional<term::InTempDir> dir_;
};

TEST_F(Records, FirstRunWritesTheDefaults) {
  for (const auto &f : Files()) {
    Clear();
    f.load();
    EXPECT_EQ(ReadFile(f.name), f.first_run) << f.what;
    EXPECT_EQ(Rec(f), f.first_run) << f.what;
  }
}

TEST_F(Records, FirstRunFilesAreCreated0664) {
  mode_t old = umask(0);
  for (const auto &f : Files()) f.load();
  umask(old);
  for (const auto &f : Files()) {
    struct stat st{};
    ASSERT_EQ(stat(f.name, &st), 0) << f.what;
    EXPECT_EQ(st.st_mode & 07777, 0664u) << f.what;
  }
}

// A short file's bytes land in the record; the defaults then overwrite what
// they set, and the whole record is written back.
TEST_F(Records, ShortFileIsRewrittenWithTheDefaults) {
  for (const auto &f : Files()) {
    for (std::size_t len : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{146}, std::size_t{147},
                            std::size_t{191}, f.size - 1}) {
      if (len >= f.size) continue;
      Clear();
      Bytes file = Pattern(len, 3);
      WriteOld(f.name, file);
      f.load();
      Bytes want(f.size, 0);
      want.replace(0, len, file);
      for (auto [from, to] : f.set_by_defaults) want.replace(from, to - from, f.first_run.substr(from, to - from));
      EXPECT_EQ(ReadFile(f.name), want) << f.what << " from " << len << " bytes";
      EXPECT_EQ(Rec(f), want) << f.what << " from " << len << " bytes";
    }
  }
}

TEST_F(Records, ShortNodeFileKeepsItsWfc) {
  Bytes file = Pattern(147, 0);
  file[146] = 1;
  WriteOld("umbr5.dat", file);
  LOADCFG();
  EXPECT_EQ(CFG.WFC, 1);
  EXPECT_EQ(ReadFile("umbr5.dat")[146], 1);
  EXPECT_EQ(str(CFG.BBSNAME), "Your BBS");
}

// A whole record is taken as it is, however odd, and the file is left alone.
TEST_F(Records, ExactFileLoadsUnchangedAndIsNotRewritten) {
  for (const auto &f : Files()) {
    Clear();
    Bytes file = Pattern(f.size, 11);
    WriteOld(f.name, file);
    f.load();
    EXPECT_EQ(Rec(f), file) << f.what;
    EXPECT_EQ(ReadFile(f.name), file) << f.what;
    EXPECT_EQ(term::MTime(f.name), term::long_ago) << f.what << " was rewritten";
  }
}

TEST_F(Records, LongerFileKeepsItsTailThroughSaves) {
  for (const auto &f : Files()) {
    Clear();
    Bytes file = Pattern(f.size + 106, 5);
    WriteOld(f.name, file);
    f.load();
    EXPECT_EQ(Rec(f), file.substr(0, f.size)) << f.what;
    const char first = static_cast<char>(static_cast<const char *>(f.rec)[0] ^ 1);
    put_field(*f.kind, FieldAt(*f.kind, 0), &first, 1);
    f.save();
    f.save();
    Bytes want = file;
    want[0] ^= 1;
    EXPECT_EQ(ReadFile(f.name), want) << f.what;
  }
}

// The defaults into a record of one's own, as umbrctl takes them: the same
// bytes as a first run where the defaults set any, the record's own bytes
// elsewhere, and the process-wide record untouched.
TEST_F(Records, DefaultsFillAGivenRecordAlone) {
  for (const auto &f : Files()) {
    Bytes own = Pattern(f.size, 3), want = own;
    for (auto [from, to] : f.set_by_defaults) want.replace(from, to - from, f.first_run.substr(from, to - from));
    f.into(own.data());
    EXPECT_EQ(own, want) << f.what;
    EXPECT_EQ(Rec(f), Bytes(f.size, '\0')) << f.what;
  }
}

// Reserved and filler bytes are written back as they came, save after save.
TEST_F(Records, ReservedAndFillerBytesSurviveEverySave) {
  Bytes maint = Pattern(514, 2);
  maint[0] = 0;
  WriteOld("maint.dat", maint);
  LOADMAINT();
  for (int k = 0; k < 3; k++) {
    put_number(maint_kind, Field(maint_kind, "heal-everything"), MAINTCFG.HEALALL ? 0 : 1);
    SAVEMAINT();
  }
  maint[0] = 1;
  EXPECT_EQ(ReadFile("maint.dat"), maint);

  Bytes setup = Pattern(356, 9);
  setup[0] = 3;
  WriteOld("setup.dat", setup);
  LOADCFG3();
  put_number(game_kind, Field(game_kind, "stat-bar"), 0);
  SAVECFG3();
  put_text(game_kind, Field(game_kind, "bp-formula"), "2L:9");
  SAVECFG3();
  put_number(game_kind, Field(game_kind, "mana-recovery-own-god"), 0);
  put_number(game_kind, Field(game_kind, "hp-recovery"), 255);
  SAVECFG3();
  setup = Put(setup, 0, "\x04" "2L:9");
  setup[256] = 0;
  setup[261] = 0;
  setup[262] = static_cast<char>(255);
  EXPECT_EQ(ReadFile("setup.dat"), setup);
}

TEST_F(Records, NodeFileNameFollowsTheNode) {
  for (auto [node, name] : {std::pair<int16_t, const char *>{-1, "umbr-1.dat"}, {0, "umbr0.dat"},
                            {9999, "umbr9999.dat"}}) {
    I = node;
    LOADCFG();
    EXPECT_EQ(ReadFile(name).size(), sizeof(TCONFIGREC)) << name;
  }
}

// A node made by stepping from another keeps that node's WFC and TIMEMAX.
TEST_F(Records, MissingNodeFileKeepsWfcAndTimemaxInMemory) {
  CFG.DOORTYPE = 4;
  CFG.WFC = 1;
  CFG.TIMEMAX = 0x1234;
  LOADCFG();
  Bytes want = Files()[0].first_run;
  want[146] = 1;
  want[189] = 0x34;
  want[190] = 0x12;
  EXPECT_EQ(ReadFile("umbr5.dat"), want);
}

}  // namespace

// An edit that expects bytes goes through only where the field holds them
// under the lock; otherwise nothing is written and the update says ESTALE,
// as it does for a short or missing file, which holds nothing expected.
TEST_F(Records, AnExpectedFieldThatChangedStopsTheUpdate) {
  const field_def &daemon = Field(node_kind, "daemon"), &bbs = Field(node_kind, "bbs-name");
  const struct {
    const char *what;
    Bytes file;
    uint8_t expect;
    bool goes;
  } cases[] = {
      {"holds it", term::DefaultRec(), 0, true},
      {"changed", term::DefaultRec(), 1, false},
      {"short", term::DefaultRec().substr(0, 100), 0, false},
      {"missing", "", 0, false},  // never made, as it would be without the expectation
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file.empty()) unlink("umbr7.dat");
    else WriteOld("umbr7.dat", c.file);
    std::vector<uint8_t> rec(node_kind.size, 0);
    std::vector<edit> edits = {{&bbs, {3, 'N', 'e', 'w'}}, {&daemon, {1}, {c.expect}}};
    errno = 0;
    updated u = update_rec("umbr7.dat", node_kind, rec.data(), up_start::defaults, edits);
    EXPECT_EQ(u.how == up_how::written, c.goes);
    if (c.goes) continue;
    EXPECT_EQ(u.how, up_how::error);
    EXPECT_EQ(errno, ESTALE);
    if (c.file.empty()) EXPECT_NE(access("umbr7.dat", F_OK), 0);
    else EXPECT_EQ(ReadFile("umbr7.dat"), c.file);
  }
}

// How many of this process's descriptors are open on path.
static int OpenOn(const std::string &path) {
  int n = 0;
  for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec) == path) n++;
  }
  return n;
}

// A file removed while an update waits for its lock: the update does not
// write into the removed file, which nobody reads any more, but opens the
// name again and makes the file there.
TEST_F(Records, AFileRemovedDuringTheLockWaitIsOpenedAgain) {
  const field_def &bbs = Field(node_kind, "bbs-name");
  WriteOld("umbr7.dat", term::DefaultRec());
  const std::string path = std::filesystem::current_path() / "umbr7.dat";
  int holder = open("umbr7.dat", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  std::vector<uint8_t> rec(node_kind.size, 0);
  updated u{up_how::error, 0};
  std::thread t([&] { u = update_rec("umbr7.dat", node_kind, rec.data(), up_start::defaults, {{&bbs, {3, 'N', 'e', 'w'}}}); });
  for (int i = 0; i < 10000 && OpenOn(path) < 2; i++) usleep(1000);  // the update has it open
  EXPECT_EQ(OpenOn(path), 2);
  ASSERT_EQ(unlink("umbr7.dat"), 0);
  close(holder);
  t.join();
  EXPECT_EQ(u.how, up_how::created);
  Bytes want = term::DefaultRec();
  want.replace(offsetof(TCONFIGREC, BBSNAME), 4, "\x03New");
  EXPECT_EQ(ReadFile("umbr7.dat"), want);
}
