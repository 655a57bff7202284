// The door directory check and the level-by-level creation, in temporary
// directories; after every creation the working directory must be the one
// it was before.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "setup.h"

namespace fs = std::filesystem;

namespace {

const uid_t nobody = 65534;

struct here {
  dev_t dev;
  ino_t ino;
  bool operator==(const here &) const = default;
};

here Cwd() {
  struct stat st {};
  stat(".", &st);
  return {st.st_dev, st.st_ino};
}

here Of(const std::string &path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return {st.st_dev, st.st_ino};
}

bool IsDir(const std::string &p) { return fs::is_directory(fs::symlink_status(p)); }

// Every name below root, sorted, one a line.
std::string Tree(const std::string &root) {
  std::set<std::string> names;
  for (auto &e : fs::recursive_directory_iterator(root)) names.insert(e.path().string());
  std::string s;
  for (auto &n : names) s += n + "\n";
  return s;
}

// Runs f in a child as nobody, so that permissions apply although the tests
// run as root; the child's result is f's, 77 when it could not drop.
int AsNobody(const std::function<bool()> &f) {
  pid_t pid = fork();
  if (pid == 0) {
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
      _exit(77);
    if (getuid() == 0) _exit(77);
    _exit(f() ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

class Dirs : public ::testing::Test {
 protected:
  std::string tmp;
  int home = -1;
  void SetUp() override {
    char t[] = "/tmp/umbr-dirs-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    tmp = t;
    chmod(t, 0755);  // nobody must be able to search it
    home = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(chdir(t), 0);
  }
  void TearDown() override {
    if (fchdir(home) != 0) chdir("/");
    close(home);
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }
  void File(const std::string &p) { std::ofstream(p) << "x"; }
  // FCREATEDIR with STAY true, checking that the working directory stays.
  void Create(const std::string &path) {
    here before = Cwd();
    FCREATEDIR(path, true);
    EXPECT_EQ(Cwd(), before) << path;
  }
};

TEST_F(Dirs, ExistsAnswersForDirectoriesAndLinksToThem) {
  fs::create_directory(tmp + "/d");
  File(tmp + "/f");
  fs::create_directory_symlink(tmp + "/d", tmp + "/ld");
  fs::create_symlink(tmp + "/f", tmp + "/lf");
  fs::create_symlink(tmp + "/nowhere", tmp + "/dangling");
  const struct {
    std::string path;
    bool want;
  } cases[] = {
      {"/tmp", true},           {"/tmp/", true},         {"/tmp//", true},
      {tmp + "/d", true},       {tmp + "/d/", true},     {tmp + "/d///", true},
      {tmp + "/missing", false}, {tmp + "/missing/", false},
      {tmp + "/f", false},      {tmp + "/f/", false},    {tmp + "/f/x", false},
      {tmp + "/ld", true},      {tmp + "/ld/", true},    {tmp + "/lf", false},
      {tmp + "/dangling", false},
      {"", true},               {"/", true},             {"///", true},
      {"d", true},              {"d/", true},            {"missing/", false},
      {"f", false},             {std::string("d\0x", 3), false},
  };
  for (auto &c : cases) EXPECT_EQ(FDIREXISTS(c.path), c.want) << c.path;
}

TEST_F(Dirs, ExistsIsFalseForADirectoryThatMayNotBeSearched) {
  fs::create_directories(tmp + "/locked/inner");
  chmod((tmp + "/locked").c_str(), 0700);  // root's alone
  EXPECT_TRUE(FDIREXISTS(tmp + "/locked/inner"));
  int r = AsNobody([&] { return !FDIREXISTS(tmp + "/locked/inner") && FDIREXISTS(tmp); });
  if (r == 77) GTEST_SKIP() << "cannot become nobody";
  EXPECT_EQ(r, 0);
}

TEST_F(Dirs, CreatesEveryMissingLevelAndStays) {
  fs::create_directory(tmp + "/home");
  Create(tmp + "/home/bbs/doors/");
  EXPECT_TRUE(IsDir(tmp + "/home/bbs/doors"));
  Create(tmp + "/a/b/c");  // no closing "/": the last level too
  EXPECT_TRUE(IsDir(tmp + "/a/b/c"));
  std::string before = Tree(tmp);
  Create(tmp + "/a/b/c/");  // all there: nothing new
  Create("/");
  Create("");
  EXPECT_EQ(Tree(tmp), before);
}

TEST_F(Dirs, WithoutStayEndsInTheLastLevel) {
  FCREATEDIR(tmp + "/s/t/", false);
  EXPECT_EQ(Cwd(), Of(tmp + "/s/t"));
}

TEST_F(Dirs, AFileInTheWayStopsTheLevelsBelowIt) {
  File(tmp + "/f");
  Create(tmp + "/f/g/h/");
  EXPECT_TRUE(fs::is_regular_file(tmp + "/f"));
  Create("f/g/h/");  // relative: nothing lands beside it either
  EXPECT_EQ(Tree(tmp), tmp + "/f\n");
}

// The form that umbrctl's backup uses gives back the levels it made, in
// order, so that they can be taken away again, and the first failure's
// errno; the two-argument form keeps errno as it was.
TEST_F(Dirs, GivesBackTheLevelsMadeAndTheFirstFailure) {
  fs::create_directory(tmp + "/old");
  File(tmp + "/f");
  const struct {
    std::string path;
    int result, err;
    std::vector<std::string> made;
  } cases[] = {
      {tmp + "/old/x/y/", 0, 0, {tmp + "/old/x", tmp + "/old/x/y"}},
      {"rel/a", 0, 0, {"rel", "rel/a"}},
      {tmp + "/old", 0, 0, {}},
      {tmp + "/f/g/h", -1, ENOTDIR, {}},
      {"f/../new", -1, ENOTDIR, {}},
  };
  for (auto &c : cases) {
    std::vector<std::string> made;
    here before = Cwd();
    int result = FCREATEDIR(c.path, true, made), err = errno;
    EXPECT_EQ(result, c.result) << c.path;
    EXPECT_EQ(result ? err : 0, c.err) << c.path;
    EXPECT_EQ(made, c.made) << c.path;
    EXPECT_EQ(Cwd(), before) << c.path;
  }
  errno = EDOM;
  FCREATEDIR(tmp + "/f/g", true);
  EXPECT_EQ(errno, EDOM);
}

TEST_F(Dirs, FollowsSymbolicLinks) {
  fs::create_directory(tmp + "/real");
  fs::create_directory_symlink(tmp + "/real", tmp + "/link");
  Create(tmp + "/link/new/");
  EXPECT_TRUE(IsDir(tmp + "/real/new"));
  fs::create_symlink(tmp + "/nowhere", tmp + "/dangling");
  Create(tmp + "/dangling/x/");
  EXPECT_FALSE(fs::exists(tmp + "/nowhere"));
}

TEST_F(Dirs, RelativePathsStartFromTheWorkingDirectory) {
  fs::create_directory(tmp + "/start");
  ASSERT_EQ(chdir("start"), 0);
  Create("r1/r2/r3");
  EXPECT_TRUE(IsDir(tmp + "/start/r1/r2/r3"));
  Create("../sib/x/");
  EXPECT_TRUE(IsDir(tmp + "/sib/x"));
  Create("./dot//twice/");
  EXPECT_TRUE(IsDir(tmp + "/start/dot/twice"));
  EXPECT_EQ(Tree(tmp + "/start"), tmp + "/start/dot\n" + tmp + "/start/dot/twice\n" + tmp +
                                      "/start/r1\n" + tmp + "/start/r1/r2\n" + tmp + "/start/r1/r2/r3\n");
}

TEST_F(Dirs, ManySlashesAreWalkedWhole) {
  std::string deep = tmp, rel;
  // Appended: a literal + a temporary string draws a false -Wrestrict from GCC 12.
  for (int k = 0; k < 60; k++) rel.append("d").append(std::to_string(k)).append("/");
  Create(deep + "/" + rel);
  EXPECT_TRUE(IsDir(deep + "/" + rel));
  Create(tmp + "//p////q" + std::string(100, '/') + "r");
  EXPECT_TRUE(IsDir(tmp + "/p/q/r"));
  Create(std::string(50, '/'));
  Create("rel" + std::string(60, '/') + "z//");
  EXPECT_TRUE(IsDir(tmp + "/rel/z"));
}

TEST_F(Dirs, ReturnsToAStartWhoseNameHasGone) {
  fs::create_directory(tmp + "/start");
  ASSERT_EQ(chdir("start"), 0);
  here start = Cwd();
  fs::rename(tmp + "/start", tmp + "/moved");
  Create("rel/");
  EXPECT_TRUE(IsDir(tmp + "/moved/rel"));
  Create(tmp + "/abs/x/");
  EXPECT_TRUE(IsDir(tmp + "/abs/x"));
  EXPECT_EQ(Cwd(), start);
  fs::remove_all(tmp + "/moved");  // even a deleted start is returned to
  Create(tmp + "/gone/y/");
  EXPECT_TRUE(IsDir(tmp + "/gone/y"));
  EXPECT_EQ(Cwd(), start);
}

TEST_F(Dirs, NothingIsCreatedWhereItMayNotBeWritten) {
  fs::create_directory(tmp + "/ro");  // root's, 0755
  std::string top = "/umbr-test-" + std::to_string(getpid());
  int r = AsNobody([&] {
    here before = Cwd();
    FCREATEDIR(tmp + "/ro/a/b/", true);
    FCREATEDIR(top + "/b/c/", true);
    FCREATEDIR("ro/rel/", true);
    return Cwd() == before;
  });
  if (r == 77) GTEST_SKIP() << "cannot become nobody";
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Tree(tmp), tmp + "/ro\n");
  EXPECT_FALSE(fs::exists(top));
}

TEST_F(Dirs, AStartThatMayNotBeReadIsStillReturnedTo) {
  fs::create_directory(tmp + "/noread");
  chmod((tmp + "/noread").c_str(), 0711);  // nobody may enter it, not list it
  fs::create_directory(tmp + "/w");
  chmod((tmp + "/w").c_str(), 0777);
  int r = AsNobody([&] {
    if (chdir((tmp + "/noread").c_str()) != 0) return false;
    here before = Cwd();
    FCREATEDIR(tmp + "/w/x/y/", true);
    return Cwd() == before;
  });
  if (r == 77) GTEST_SKIP() << "cannot become nobody";
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(IsDir(tmp + "/w/x/y"));
}

// Without a handle on the start there is no way back, so the walk is not made.
TEST_F(Dirs, NoWalkWithoutAWayBack) {
  pid_t pid = fork();
  if (pid == 0) {
    here before = Cwd();
    rlimit rl{16, 16};
    if (setrlimit(RLIMIT_NOFILE, &rl) != 0) _exit(77);
    while (dup(0) >= 0) {}
    FCREATEDIR(tmp + "/nofd/x/", true);
    _exit(Cwd() == before ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  if (WEXITSTATUS(st) == 77) GTEST_SKIP() << "cannot lower the file limit";
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_FALSE(fs::exists(tmp + "/nofd"));
}

}  // namespace
