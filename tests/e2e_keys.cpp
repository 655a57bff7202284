// Keys over real links, on every screen: a key that sends several bytes, cut
// in two packets as a slow link cuts them (after the Escape by 100 or 400 ms,
// after the introducer or inside the parameters by 0.6 to 2 s), and Alt keys
// (an Escape and a key in one write) are swallowed whole. No file changes,
// nothing is painted, and the screen still takes its own keys afterwards.
// Telnet's Enter, CR LF or CR NUL, is one Enter.
#include <gtest/gtest.h>
#include <unistd.h>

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
// stamp, and every directory; the journal's folder aside, since a save
// that the test allows adds to it.
std::map<std::string, std::string> Files(const std::string &dir) {
  std::map<std::string, std::string> files;
  for (auto &e : fs::recursive_directory_iterator(dir)) {
    std::string name = e.path().lexically_relative(dir).string();
    if (name.rfind(".umbrsetup", 0) == 0) continue;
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
  std::vector<std::string> alts;   // Alt keys whose letter the screen takes
  bool field = false;              // an input field, which types a paste
};

// The keys of each screen's set that a sequence's tail would bring: arrows,
// Home and End (CSI and SS3), F1 to F4, the Linux console's F1, keypad 5,
// SCO Insert, Shift-F3, and the editing keys ending in "~".
const Screen every_screen[] = {
    {"MainMenu", "", term::title,
     {"\x1b|OR", "\x1b|OQ", "\x1b|[A", "\x1b|[B", "\x1b|[D", "\x1b|[G", "\x1b|[L", "\x1b|[1;2R", "\x1b[|1;2R"},
     "D", "[·····] ms", {"\x1br", "\x1bR", "\x1b" "a", "\x1b" "d", "\x1bl", "\x1bq"}},
    {"NodeScreen", "A", "Editing node: 1",
     {"\x1b|[A", "\x1b|[D", "\x1b|[H", "\x1b|[[B", "\x1b|OQ", "\x1b|OF", "\x1b|[5~", "\x1b[|[A"}, "]",
     "Editing node: 2", {"\x1bq", "\x1b" "a", "\x1b" "f", "\x1bl", "\x1b]"}},
    {"DoorTypeChooser", "AD", "Choose a door type",
     {"\x1b|[1~", "\x1b|[2~", "\x1b|[3~", "\x1b|[4~", "\x1b[|2~", "\x1b[2|~"}, "2", "Editing node: 1",
     {"\x1b" "2", "\x1b" "4"}},
    {"Maintenance", "B", "Maintenance Stuff", {"\x1b|[A", "\x1b|OA", "\x1b|OQ"}, "A", "False",
     {"\x1b" "a", "\x1bq"}},
    {"GameScreen", "G", "Build Points formula",
     {"\x1b|[A", "\x1b|[B", "\x1b|[C", "\x1b|[D", "\x1b|[E", "\x1b|[H", "\x1b|OF", "\x1b|OQ", "\x1b|[[C"},
     "\x1b", " Redo lockfile", {"\x1bq", "\x1b" "c", "\x1b" "b", "\x1b\x1b"}},
    {"CreateDirectoryPrompt", "AEmade\r", "Create directory? [Y/n]?", {"\x1b|[A", "\x1b|OM", "\x1b|[B"}, "n",
     "made/", {"\x1by", "\x1bn", "\x1b\r"}},
    {"LockFileDone", "L", "Press any key", {"\x1b|[A", "\x1b|OP", "\x1b|[D"}, "x", term::title, {"\x1bx"}},
    {"DelayField", "D12", "[12···] ms", {"\x1b|[D", "\x1b|[3~", "\x1b|OH", "\x1b|[A"}, "\r", "pause? 12 ms",
     {"\x1b" "5", "\x1b\r"}, true},
    {"SysopNameField", "AAab", "[ab···", {"\x1b|[D", "\x1b|[3~", "\x1b|OH"}, "\r", "Sysop Name               ab",
     {"\x1bx", "\x1b\r", "\x1b\x7f"}, true},
    {"FormulaField", "GAab", "[ab···", {"\x1b|[D", "\x1b|[1~", "\x1b|OS"}, "\r", "formula   ab",
     {"\x1bL", "\x1b\r"}, true},
};

void PrintTo(const Screen &c, std::ostream *os) { *os << c.name; }

class SplitKeys : public testing::TestWithParam<Screen> {};

// The program waits this long for the rest of a key. A tail that a loaded
// machine sends later than that may rightly be taken as keys: such a try
// proves nothing, and is made again on a fresh session.
const auto swallow_window = std::chrono::milliseconds(500);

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

// Sends head, then tail gap_ms later, and expects neither to change anything.
// A tail that a loaded machine sends later than the program's wait may
// rightly be taken as keys: such a try proves nothing, and is made again on
// a fresh session.
void Swallowed(const Screen &c, std::unique_ptr<Opened> &o, const std::string &head, const std::string &tail,
               int gap_ms, std::chrono::milliseconds window) {
  SCOPED_TRACE(testing::PrintToString(head) + " then " + testing::PrintToString(tail) + " " +
               std::to_string(gap_ms) + " ms later");
  for (int late = 0;; late++) {
    ASSERT_LT(late, 10) << "the tail never came within the wait";
    Session &s = *o->s;
    std::size_t mark = s.mark();
    auto sent = std::chrono::steady_clock::now();
    s.send(head);
    if (gap_ms) std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
    s.send(tail);
    if (std::chrono::steady_clock::now() - sent >= window) {
      o = std::make_unique<Opened>();
      ASSERT_NO_FATAL_FAILURE(Open(c, *o));
      continue;
    }
    ASSERT_TRUE(s.wait_idle());
    ASSERT_TRUE(s.running());
    ASSERT_EQ(s.since(mark), "") << s.screen();
    ASSERT_EQ(Files(o->d.path), o->files);
    return;
  }
}

// Cut after the Escape.
TEST_P(SplitKeys, ChangeNothingAndOpenNothing) {
  const Screen &c = GetParam();
  auto o = std::make_unique<Opened>();
  ASSERT_NO_FATAL_FAILURE(Open(c, *o));
  for (const std::string &key : c.keys) {
    std::size_t cut = key.find('|');
    for (int gap : {100, 400})
      ASSERT_NO_FATAL_FAILURE(Swallowed(c, o, key.substr(0, cut), key.substr(cut + 1), gap, swallow_window));
  }
  o->s->send(c.probe);
  EXPECT_TRUE(Shows(*o->s, c.after)) << o->s->screen();
}

// A sequence once begun is swallowed to its final byte: cut after its
// introducer, and inside its parameters where it has any, by 0.6 to 2 s.
TEST_P(SplitKeys, LateTailsChangeNothing) {
  const Screen &c = GetParam();
  auto o = std::make_unique<Opened>();
  ASSERT_NO_FATAL_FAILURE(Open(c, *o));
  // The program drops a sequence whose next byte is 3 s late.
  const auto window = std::chrono::milliseconds(2900);
  const int gaps[] = {600, 1300, 2000};
  int n = 0;
  for (std::string key : c.keys) {
    key.erase(key.find('|'), 1);
    std::vector<std::size_t> cuts = {2};
    if (key.size() > 4 && key[2] >= '0' && key[2] <= '?') cuts.push_back(3);
    for (std::size_t cut : cuts)
      ASSERT_NO_FATAL_FAILURE(Swallowed(c, o, key.substr(0, cut), key.substr(cut), gaps[n++ % 3], window));
  }
  o->s->send(c.probe);
  EXPECT_TRUE(Shows(*o->s, c.after)) << o->s->screen();
}

// An Escape and a key in one write is an Alt key on a terminal: ignored
// whole, whatever the key.
TEST_P(SplitKeys, AltKeysChangeNothing) {
  const Screen &c = GetParam();
  auto o = std::make_unique<Opened>();
  ASSERT_NO_FATAL_FAILURE(Open(c, *o));
  for (const std::string &key : c.alts) ASSERT_NO_FATAL_FAILURE(Swallowed(c, o, key, "", 0, std::chrono::hours(1)));
  o->s->send(c.probe);
  EXPECT_TRUE(Shows(*o->s, c.after)) << o->s->screen();
}

// Mouse reports of every encoding whose bytes spell R (column 50) and Q
// (row 49) are swallowed whole; so, on a screen that waits for a key, is a
// bracketed paste, whatever it holds.
TEST_P(SplitKeys, PastesAndMouseReportsChangeNothing) {
  const Screen &c = GetParam();
  auto o = std::make_unique<Opened>();
  ASSERT_NO_FATAL_FAILURE(Open(c, *o));
  std::vector<std::string> input = {"\x1b[M RQ", "\x1b[M#RQ", "\x1b[<0;50;49M\x1b[<0;50;49m", "\x1b[32;50;49M"};
  if (!c.field) input.push_back("\x1b[200~R\r\nQ[]\rRQ\n[\n]\r\n\x1b[201~");
  for (const std::string &in : input) ASSERT_NO_FATAL_FAILURE(Swallowed(c, o, in, "", 0, std::chrono::hours(1)));
  o->s->send(c.probe);
  EXPECT_TRUE(Shows(*o->s, c.after)) << o->s->screen();
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, SplitKeys, testing::ValuesIn(every_screen),
                         [](const testing::TestParamInfo<Screen> &i) { return std::string(i.param.name); });

const Screen &ScreenNamed(const std::string &name) {
  for (const Screen &k : every_screen)
    if (name == k.name) return k;
  return every_screen[0];
}

// Where one key acts at once: an Alt key that a link cut after its Escape
// by 30 or 200 ms, a click in xterm's UTF-8 mouse mode at column 100 whose
// row spells a key (R, Q, L, F, "["), and C1 controls, UTF-8 encoded and
// raw, whose tail spells R, are all swallowed whole.
TEST(OneKeyScreens, CutAltKeysUtf8MouseAndC1ControlsChangeNothing) {
  for (const char *name : {"MainMenu", "NodeScreen"}) {
    SCOPED_TRACE(name);
    const Screen &c = ScreenNamed(name);
    auto o = std::make_unique<Opened>();
    ASSERT_NO_FATAL_FAILURE(Open(c, *o));
    for (const char *key : {"R", "Q", "L", "F"})
      for (int gap : {30, 200}) ASSERT_NO_FATAL_FAILURE(Swallowed(c, o, "\x1b", key, gap, swallow_window));
    const std::string whole[] = {"\x1b[M \xc2\x84R", "\x1b[M \xc2\x84Q", "\x1b[M \xc2\x84L", "\x1b[M \xc2\x84" "F",
                                 "\x1b[M \xc2\x84[",  "\xc2\x8fR",        "\xc2\x9b" "1R",      "\xc2\x9b" "6;1R",
                                 "\x9b" "1R",         "\x9b" "2;5R"};
    for (const std::string &in : whole) ASSERT_NO_FATAL_FAILURE(Swallowed(c, o, in, "", 0, std::chrono::hours(1)));
    o->s->send(c.probe);
    EXPECT_TRUE(Shows(*o->s, c.after)) << o->s->screen();
  }
}

// On the game screen an Escape and R within 30 ms is one Alt key: the
// screen stays and nothing is reset. An Escape alone still leaves it.
TEST(OneKeyScreens, GameScreenEscapeThenRIsAnAltKey) {
  const Screen &c = ScreenNamed("GameScreen");
  auto o = std::make_unique<Opened>();
  ASSERT_NO_FATAL_FAILURE(Open(c, *o));
  for (const char *key : {"R", "r"}) ASSERT_NO_FATAL_FAILURE(Swallowed(c, o, "\x1b", key, 30, swallow_window));
  EXPECT_TRUE(term::exists(o->d.at("users.dat")));
  o->s->send("\x1b");
  EXPECT_TRUE(Shows(*o->s, " Redo lockfile")) << o->s->screen();
}

// On a BBS terminal byte 128 is Ç, typed into a field as any letter.
TEST(OneKeyScreens, BbsTerminalTypesItsHighBytes) {
  term::Dir d;
  term::Options o = term::In(d);
  o.env = {"TERM=ansi"};
  o.cp437 = true;
  Session s(o);
  ASSERT_TRUE(term::MenuUp(s));
  s.send("A");
  ASSERT_TRUE(s.wait_idle());
  s.send("B");
  ASSERT_TRUE(s.wait_idle());
  s.send("\x80" "a\r");
  EXPECT_TRUE(s.wait([&] { return term::read_file(d.at("umbr0.dat")).find("\x02\x80" "a") != std::string::npos; }));
}

// From a script there are no Alt keys: an Escape and a letter stay two keys.
TEST(ScriptKeys, EscapeAndALetterAreTwoKeys) {
  term::Dir d;
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  term::Options o = term::In(d);
  o.in_child = [&] { dup2(keys[0], 0); close(keys[0]); close(keys[1]); };
  Session s(o);
  close(keys[0]);
  std::string_view k = "\x1b" "A]\x1bQ\x1b" "Q";  // node screen, next node, back, quit
  ASSERT_EQ(write(keys[1], k.data(), k.size()), static_cast<ssize_t>(k.size()));
  close(keys[1]);
  EXPECT_EQ(s.wait_exit(), 0) << s.screen();
  EXPECT_TRUE(term::exists(d.at("umbr1.dat")));
}

// Telnet sends Enter as CR LF or CR NUL, and a slow link may cut it after
// the CR: the LF or NUL is part of that Enter. Not the yes of "Create
// directory?", nor an empty recovery interval after a refused one.
TEST(TelnetEnter, CrLfAndCrNulAreOneEnter) {
  const std::string enters[] = {"\r\n", std::string("\r\0", 2), "\r|\n", "\r|" + std::string(1, '\0')};
  for (const std::string &enter : enters) {
    SCOPED_TRACE(testing::PrintToString(enter));
    auto send = [&](Session &s, const std::string &text) {
      std::size_t cut = enter.find('|');
      s.send(text + enter.substr(0, cut));
      if (cut != std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        s.send(enter.substr(cut + 1));
      }
    };
    term::Dir d;
    Session s(term::In(d));
    ASSERT_TRUE(term::MenuUp(s));
    s.send("A");
    ASSERT_TRUE(Shows(s, "Editing node: 0"));
    s.send("E");
    ASSERT_TRUE(Shows(s, "[···"));
    send(s, d.at("node1"));
    ASSERT_TRUE(s.wait_text(term::NodeRow('E') + 1, "Create directory? [Y/n]?")) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.wait_text(term::NodeRow('E') + 1, "Create directory? [Y/n]?"));  // still asking
    EXPECT_FALSE(term::exists(d.at("node1")));
    s.send("n");
    ASSERT_TRUE(s.wait_text(term::NodeRow('E'), "/node1/")) << s.screen();
    s.send("Q");
    ASSERT_TRUE(term::MenuUp(s));
    s.send("GC");
    ASSERT_TRUE(s.wait_text(term::GameRow('C'), "[···]")) << s.screen();
    std::string setup = term::read_file(d.at("setup.dat"));
    send(s, "300");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.text(26, term::GameRow('C'), 5), "[···]") << s.screen();  // drawn again, still open
    EXPECT_EQ(term::read_file(d.at("setup.dat")), setup);
    send(s, "30");
    ASSERT_TRUE(s.wait_text(term::GameRow('C'), "C Normal Mana recovery   30 s")) << s.screen();
    EXPECT_EQ(term::read_file(d.at("setup.dat"))[257], 30);
  }
}

// A key cut right after its Escape, the tail later than the Escape's half
// second: the Escape is answered (where it is a key, it acts), and the tail
// still does nothing, also on the screen the Escape led to. A marker key
// then acts, and shows that no key of the tail did.
struct EscapeCut {
  const char *screen;  // a row of every_screen
  const char *back;    // what the screen the Escape leads to shows; null: it stays
  const char *written; // the file the Escape itself saves
  const char *marker, *marked;
};

const EscapeCut cuts[] = {
    {"MainMenu", nullptr, nullptr, "D", "[·····] ms"},
    {"NodeScreen", nullptr, nullptr, "K", "[·····]"},
    {"GameScreen", " Redo lockfile", nullptr, "D", "[·····] ms"},
    {"LockFileDone", " Redo lockfile", nullptr, "D", "[·····] ms"},
    {"CreateDirectoryPrompt", "made/", "umbr1.dat", "K", "[·····]"},
};

void PrintTo(const EscapeCut &c, std::ostream *os) { *os << c.screen; }

class CutAfterEscape : public testing::TestWithParam<EscapeCut> {};

TEST_P(CutAfterEscape, TailDoesNothing) {
  const EscapeCut &cut = GetParam();
  const Screen *c = nullptr;
  for (const Screen &k : every_screen)
    if (std::string(k.name) == cut.screen) c = &k;
  ASSERT_NE(c, nullptr);
  // "[" or "O" is taken as a sequence up to 3 s after the Escape; a tail
  // that a loaded machine sends later proves nothing, and is tried again.
  const auto window = std::chrono::milliseconds(2900);
  const int gaps[] = {600, 1300, 2500};
  const char *tails[] = {"OR", "OQ", "[A"};
  for (int gap : gaps) {
    for (const char *tail : tails) {
      SCOPED_TRACE(std::string(tail) + " " + std::to_string(gap) + " ms after the Escape");
      for (int late = 0;; late++) {
        ASSERT_LT(late, 10) << "the tail never came within the wait";
        Opened o;
        ASSERT_NO_FATAL_FAILURE(Open(*c, o));
        Session &s = *o.s;
        auto sent = std::chrono::steady_clock::now();
        s.send("\x1b");
        std::this_thread::sleep_for(std::chrono::milliseconds(gap));
        s.send(tail);
        if (std::chrono::steady_clock::now() - sent >= window) continue;
        if (cut.back) {
          ASSERT_TRUE(Shows(s, cut.back)) << s.screen();
        }
        s.send(cut.marker);
        ASSERT_TRUE(Shows(s, cut.marked)) << s.screen();
        ASSERT_TRUE(s.wait_idle());
        ASSERT_TRUE(s.running());
        auto files = Files(o.d.path);
        if (cut.written) {
          files.erase(cut.written);
          o.files.erase(cut.written);
        }
        EXPECT_EQ(files, o.files);
        break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKeyScreen, CutAfterEscape, testing::ValuesIn(cuts),
                         [](const testing::TestParamInfo<EscapeCut> &i) { return std::string(i.param.screen); });

// In a field a paste types its first line that is not blank, without the
// blanks at its ends, as far as the field takes it; the rest of it is
// dropped, and the next key is the keyboard's: nothing is stored before
// Enter. A combining mark composes with the letter before it, typed or
// pasted.
TEST(Fields, PasteTypesItsFirstLine) {
  const struct {
    const char *open, *opened;  // keys from the main menu, and the field then
    std::string paste;
    const char *shown;          // the field with the paste
    const char *entered;        // the screen after Enter
    const char *file;
    std::string stored;         // in the file
  } cases[] = {
      {"D", "[·····] ms", "250\r\nRestart nightly\r\n", "[250··] ms", "pause? 250 ms", "umbr1.dat", ""},
      {"AE", "[···", "\n \t\r\n\t /tmp/ \r\nR\r\n", "[/tmp/···", "path           /tmp/", "umbr1.dat", "\x05/tmp/"},
      {"AB", "[···", "Cafe\xcc\x81 Q\nR", "[Café Q···", "Name                 Café Q", "umbr1.dat", "\x06" "Caf\x82 Q"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.open);
    term::Dir d;
    term::write_file(d.at("users.dat"), "game");
    term::Options opt;
    opt.args = {"1"};
    opt.dir = d.path;
    Session s(opt);
    ASSERT_TRUE(term::MenuUp(s));
    for (char k : std::string(c.open)) {
      s.send(std::string(1, k));
      ASSERT_TRUE(s.wait_idle());
    }
    ASSERT_TRUE(Shows(s, c.opened)) << s.screen();
    std::string before = term::read_file(d.at(c.file));
    s.send("\x1b[200~" + c.paste + "\x1b[201~");
    ASSERT_TRUE(Shows(s, c.shown)) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(term::read_file(d.at(c.file)), before);
    s.send("\r");
    ASSERT_TRUE(Shows(s, c.entered)) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    if (!c.stored.empty()) {
      EXPECT_NE(term::read_file(d.at(c.file)).find(c.stored), std::string::npos);
    }
    EXPECT_TRUE(term::exists(d.at("users.dat")));
    EXPECT_TRUE(s.running());
  }
}

TEST(Fields, CombiningMarkComposesTyped) {
  term::Dir d;
  Session s(term::In(d));
  ASSERT_TRUE(term::MenuUp(s));
  s.send("A");
  ASSERT_TRUE(Shows(s, "Editing node: 0"));
  s.send("B");
  ASSERT_TRUE(Shows(s, "[···"));
  for (std::string k : {"C", "a", "f", "e", "\xcc\x81", "!", "\xcc\x81"}) {  // the second mark composes nothing
    s.send(k);
    ASSERT_TRUE(s.wait_idle());
  }
  EXPECT_TRUE(s.wait_text(term::NodeRow('B'), "[Café!···")) << s.screen();
  s.send("\x7f\x7f");  // the composed letter goes whole
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "[Caf····")) << s.screen();
  s.send("e\xcc\x80\r");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "B BBS Name                 Cafè")) << s.screen();
  EXPECT_NE(term::read_file(d.at("umbr0.dat")).find("\x04" "Caf\x8a"), std::string::npos);
}

// Past the field's limit the echo stops short of the row's last column, so
// nothing wraps or scrolls; Backspace over what was not echoed changes no
// cell. A paste is echoed only as far as the limit.
TEST(Fields, LongPasteAndTypingNeverScroll) {
  for (bool pasted : {true, false}) {
    SCOPED_TRACE(pasted ? "pasted" : "typed");
    term::Dir d;
    Session s(term::In(d));
    ASSERT_TRUE(term::MenuUp(s));
    s.send("G");
    ASSERT_TRUE(Shows(s, "Build Points formula"));
    s.send("A");
    ASSERT_TRUE(s.wait_text(25, "To multiply")) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    std::string row5 = s.row(term::GameRow('A') + 4), row25 = s.row(25);
    std::string text(2100, 'a');
    s.send(pasted ? "\x1b[200~" + text + "\x1b[201~" : text);
    // 255 characters from column 27 of the formula's row end at column 41
    // three rows below.
    ASSERT_TRUE(s.wait_text(term::GameRow('A') + 3, std::string(pasted ? 41 : 79, 'a'))) << s.screen();
    s.send(std::string(50, 'b'));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.scrolls(), 0);
    EXPECT_EQ(s.row(term::GameRow('A')).substr(0, 1), "A") << s.screen();
    EXPECT_EQ(s.row(term::GameRow('A') + 4), row5);
    EXPECT_EQ(s.row(25), row25);
    if (pasted) {
      EXPECT_EQ(s.row(term::GameRow('A') + 3), std::string(41, 'a') + std::string(38, 'b') + " ") << s.screen();
      s.send(std::string(12, '\x7f'));  // not echoed: no cell changes
      ASSERT_TRUE(s.wait_idle());
      EXPECT_EQ(s.row(term::GameRow('A') + 3), std::string(41, 'a') + std::string(38, 'b') + " ");
      s.send(std::string(38, '\x7f'));
      ASSERT_TRUE(s.wait_text(term::GameRow('A') + 3, std::string(41, 'a') + std::string(39, ' '))) << s.screen();
      EXPECT_EQ(s.cursor(), std::make_pair(42, term::GameRow('A') + 3));
    }
    s.send("\r");
    EXPECT_TRUE(s.wait([&] { return term::read_file(d.at("setup.dat")).substr(0, 256) == std::string(1, '\xff').append(255, 'a'); }));
    ASSERT_TRUE(s.wait_text(term::GameRow('A'), "A Build Points formula   aaaa")) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.scrolls(), 0);
  }
}

// Under cons25 ESC [ M is F1, ignored whole as any function key, and the
// bytes after it are keys again.
TEST(MouseReports, Cons25KeepsItsF1) {
  term::Dir d;
  term::Options o = term::In(d);
  o.env = {"TERM=cons25"};
  Session s(o);
  ASSERT_TRUE(term::MenuUp(s));
  ASSERT_TRUE(s.wait_idle());
  s.send("\x1b[MD");
  EXPECT_TRUE(Shows(s, "[·····] ms")) << s.screen();
}

}  // namespace
