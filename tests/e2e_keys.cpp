// Keys that send several bytes, cut in two packets as a slow link cuts them:
// on every screen, an Escape and the rest of its sequence 100 ms or 400 ms
// later are swallowed whole. No file changes, nothing is painted, and the
// screen still takes its own keys afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"

using term::Session;
namespace fs = std::filesystem;

namespace {

// Every file under the directory with a digest of its bytes and its time
// stamp, and every directory.
std::map<std::string, std::string> Files(const std::string &dir) {
  std::map<std::string, std::string> files;
  for (auto &e : fs::recursive_directory_iterator(dir)) {
    std::string name = e.path().lexically_relative(dir).string();
    std::string bytes = term::read_file(e.path());
    files[name] = e.is_directory() ? "directory"
                                   : std::to_string(bytes.size()) + " bytes #" +
                                         std::to_string(std::hash<std::string>{}(bytes)) + " @" +
                                         std::to_string(term::MTime(e.path()));
  }
  return files;
}

bool Shows(Session &s, const std::string &text) {
  return s.wait([&] { return s.screen().find(text) != std::string::npos; });
}

struct Screen {
  const char *name;
  const char *open;                // keys from the main menu, one at a time
  const char *shown;               // on the screen once it is up
  std::vector<std::string> keys;   // each cut where '|' stands
  const char *probe, *after;       // a key the screen takes, and what it shows then
};

// The keys of each screen's set that a sequence's tail would bring: arrows,
// Home and End (CSI and SS3), F1 to F4, the Linux console's F1, keypad 5,
// SCO Insert, Shift-F3, and the editing keys ending in "~".
const Screen SCREENS[] = {
    {"MainMenu", "", term::TITLE,
     {"\x1b|OR", "\x1b|OQ", "\x1b|[A", "\x1b|[B", "\x1b|[D", "\x1b|[G", "\x1b|[L", "\x1b|[1;2R", "\x1b[|1;2R"},
     "D", "[·····] ms"},
    {"NodeScreen", "A", "Editing node: 1",
     {"\x1b|[A", "\x1b|[D", "\x1b|[H", "\x1b|[[B", "\x1b|OQ", "\x1b|OF", "\x1b|[5~", "\x1b[|[A"}, "]",
     "Editing node: 2"},
    {"DoorTypeChooser", "AD", "Choose a door type",
     {"\x1b|[1~", "\x1b|[2~", "\x1b|[3~", "\x1b|[4~", "\x1b[|2~", "\x1b[2|~"}, "2", "Editing node: 1"},
    {"Maintenance", "B", "Maintenance Stuff", {"\x1b|[A", "\x1b|OA", "\x1b|OQ"}, "A", "False"},
    {"GameScreen", "G", "Build Points formula",
     {"\x1b|[A", "\x1b|[B", "\x1b|[C", "\x1b|[D", "\x1b|[E", "\x1b|[H", "\x1b|OF", "\x1b|OQ", "\x1b|[[C"},
     "\x1b", " Redo lockfile"},
    {"CreateDirectoryPrompt", "AEmade\r", "Create directory? [Y/n]?", {"\x1b|[A", "\x1b|OM", "\x1b|[B"}, "n",
     "made/"},
    {"LockFileDone", "L", "Press any key", {"\x1b|[A", "\x1b|OP", "\x1b|[D"}, "x", term::TITLE},
    {"DelayField", "D12", "[12···] ms", {"\x1b|[D", "\x1b|[3~", "\x1b|OH", "\x1b|[A"}, "\r", "pause? 12 ms"},
    {"SysopNameField", "AAab", "[ab···", {"\x1b|[D", "\x1b|[3~", "\x1b|OH"}, "\r", "Sysop Name               ab"},
    {"FormulaField", "GAab", "[ab···", {"\x1b|[D", "\x1b|[1~", "\x1b|OS"}, "\r", "formula   ab"},
};

void PrintTo(const Screen &c, std::ostream *os) { *os << c.name; }

class SplitKeys : public testing::TestWithParam<Screen> {};

// The program waits this long for the rest of a key. A tail that a loaded
// machine sends later than that may rightly be taken as keys: such a try
// proves nothing, and is made again on a fresh session.
const auto WINDOW = std::chrono::milliseconds(500);

// The game's files, the program at the main menu, and the screen opened.
struct Opened {
  term::Dir d;
  std::unique_ptr<Session> s;
  std::map<std::string, std::string> files;
};

void Open(const Screen &c, Opened &o) {
  for (const char *f : {"users.dat", "email.jdt", "old.nws", "cities1.dat"}) term::write_file(o.d.at(f), "game");
  term::Options opt;
  opt.args = {"1"};
  opt.dir = o.d.path;
  o.s = std::make_unique<Session>(opt);
  Session &s = *o.s;
  ASSERT_TRUE(term::MenuUp(s)) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  for (char k : std::string(c.open)) {
    s.send(std::string(1, k));
    ASSERT_TRUE(s.wait_idle());
  }
  ASSERT_TRUE(Shows(s, c.shown)) << s.screen();
  for (auto &e : fs::recursive_directory_iterator(o.d.path))
    if (e.is_regular_file()) term::MakeOld(e.path());
  o.files = Files(o.d.path);
}

TEST_P(SplitKeys, ChangeNothingAndOpenNothing) {
  const Screen &c = GetParam();
  auto o = std::make_unique<Opened>();
  ASSERT_NO_FATAL_FAILURE(Open(c, *o));
  for (const std::string &key : c.keys) {
    for (int gap : {100, 400}) {
      SCOPED_TRACE(testing::PrintToString(key) + " cut for " + std::to_string(gap) + " ms");
      for (int late = 0;; late++) {
        ASSERT_LT(late, 10) << "the tail never came within the wait";
        Session &s = *o->s;
        std::size_t mark = s.mark(), cut = key.find('|');
        auto sent = std::chrono::steady_clock::now();
        s.send(key.substr(0, cut));
        std::this_thread::sleep_for(std::chrono::milliseconds(gap));
        s.send(key.substr(cut + 1));
        if (std::chrono::steady_clock::now() - sent >= WINDOW) {
          o = std::make_unique<Opened>();
          ASSERT_NO_FATAL_FAILURE(Open(c, *o));
          continue;
        }
        ASSERT_TRUE(s.wait_idle());
        ASSERT_TRUE(s.running());
        ASSERT_EQ(s.since(mark), "") << s.screen();
        ASSERT_EQ(Files(o->d.path), o->files);
        break;
      }
    }
  }
  o->s->send(c.probe);
  EXPECT_TRUE(Shows(*o->s, c.after)) << o->s->screen();
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, SplitKeys, testing::ValuesIn(SCREENS),
                         [](const testing::TestParamInfo<Screen> &i) { return std::string(i.param.name); });

}  // namespace
