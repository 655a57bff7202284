// The terminal handed back clean: on every way out, and while the program is
// stopped, the last sequence sent is SGR 0 and the terminal has its own mode
// again; the cursor stays where the program left it. After a stop the screen
// is painted anew at the terminal's size of the moment.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixtures.h"

using term::Pad;
using term::Session;

namespace {

const int own = -1;  // the terminal's own colour

// From the last escape sequence to the end of the output.
std::string Tail(const Session &s) {
  std::size_t esc = s.output().rfind('\x1b');
  return esc == std::string::npos ? s.output() : s.output().substr(esc);
}

bool Stopped(Session &s) {
  return s.wait([&] {  // the state letter of /proc/PID/stat
    std::string stat = term::read_file("/proc/" + std::to_string(s.pid()) + "/stat");
    std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T';
  });
}

// The signals blocked in the process right now.
unsigned long long Blocked(pid_t pid) {
  std::string status = term::read_file("/proc/" + std::to_string(pid) + "/status");
  std::size_t at = status.find("SigBlk:");
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + 7), nullptr, 16);
}

}  // namespace

TEST(HandBack, EveryWayOutEndsWithPlainColours) {
  const std::string report = "lockfile.lck: read: error 61 (No data available)\r\n";
  // After a signal or the end of input the shell gets a clean line: column 1
  // below the screen, or a line feed on the last row of a full one. After Q
  // the cursor stays behind the title.
  const std::string below = "\x1b[" + std::to_string(term::MenuTitleRow() + 1) + "H", full = "\x1b[25H\n";
  const struct {
    const char *name, *arg;
    const char *keys, *shown;  // typed at the main menu, and then seen on the row
    int sig;                   // sent then; 0 for none
    bool piped, short_lock;    // keys from a pipe that is then closed; a lock file too short
    int status;
    std::string after;  // output after the SGR 0
    std::pair<int, int> cursor;
    int row = term::MenuRow('D');
  } cases[] = {
      {"Q", "1", "Q", nullptr, 0, false, false, 0, "", {27, term::MenuTitleRow()}},
      {"usage", "?", nullptr, nullptr, 0, false, false, 255, "", {1, 3}},
      {"fatal lock file", "1", nullptr, nullptr, 0, false, true, 61, report, {1, 2}},
      {"SIGTERM", "1", "", nullptr, SIGTERM, false, false, 128 + SIGTERM, below, {1, term::MenuTitleRow() + 1}},
      {"SIGHUP", "1", "", nullptr, SIGHUP, false, false, 128 + SIGHUP, below, {1, term::MenuTitleRow() + 1}},
      {"SIGQUIT", "1", "", nullptr, SIGQUIT, false, false, 128 + SIGQUIT, below, {1, term::MenuTitleRow() + 1}},
      {"SIGINT", "1", "", nullptr, SIGINT, false, false, 128 + SIGINT, below, {1, term::MenuTitleRow() + 1}},
      {"SIGTERM in a field", "1", "D12", "[12", SIGTERM, false, false, 128 + SIGTERM, below, {1, term::MenuTitleRow() + 1}},
      {"SIGTERM, help on the last row", "1", "GC4", "[4", SIGTERM, false, false, 128 + SIGTERM, full, {1, 25}, term::GameRow('C')},
      {"end of input", "1", "D77\n", "pause? 77 ms", 0, true, false, 1, below, {1, term::MenuTitleRow() + 1}},
      {"end of input in a field", "1", "AA12", "[12", 0, true, false, 1, "\x1b[" + std::to_string(term::NodeTitleRow() + 1) + "H", {1, term::NodeTitleRow() + 1}, term::NodeRow('A')},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    term::Dir d;
    if (c.short_lock) term::write_file(d.at("lockfile.lck"), std::string(10, '\0'));
    int keys[2] = {-1, -1};
    if (c.piped) {
      ASSERT_EQ(pipe(keys), 0);
    }
    term::Options o;
    o.args = {c.arg};
    o.dir = d.path;
    if (c.piped) o.in_child = [&] { dup2(keys[0], 0); close(keys[0]); close(keys[1]); };
    Session s(o);
    if (c.keys) {
      ASSERT_TRUE(term::MenuUp(s)) << s.screen();
      ASSERT_TRUE(s.wait_idle());
      if (c.piped) {
        close(keys[0]);
        std::string_view k = c.keys;
        ASSERT_EQ(write(keys[1], k.data(), k.size()), static_cast<ssize_t>(k.size()));
      } else {
        s.send(c.keys);
      }
      if (c.shown) {
        ASSERT_TRUE(s.wait_text(c.row, c.shown)) << s.screen();
      }
      if (c.sig) {
        ASSERT_TRUE(s.wait_idle());
        kill(s.pid(), c.sig);
      }
      if (c.piped) close(keys[1]);
    }
    EXPECT_EQ(s.wait_exit(), c.status) << s.screen();
    EXPECT_TRUE(s.mode_restored());
    EXPECT_TRUE(s.output().ends_with("\x1b[0m" + c.after)) << testing::PrintToString(s.output().substr(s.output().size() - 20));
    EXPECT_EQ(s.pen_fg(), own);
    EXPECT_EQ(s.pen_bg(), own);
    EXPECT_EQ(s.cursor(), c.cursor) << s.screen();
    // The paste mode: on with the first paint, on a terminal, and off on the
    // way out; never sent on the usage screen, before the first paint, or
    // with keys from a pipe.
    const std::string &out = s.output();
    if (c.keys && !c.piped) {
      EXPECT_EQ(out.find("\x1b[?2004h"), 0u);
      EXPECT_GT(out.rfind("\x1b[?2004l"), out.rfind("\x1b[?2004h"));
      EXPECT_NE(out.rfind("\x1b[?2004l"), std::string::npos);
    } else {
      EXPECT_EQ(out.find("\x1b[?2004"), std::string::npos);
    }
  }
}

// A stop hands the terminal back like an exit. The stop handler runs whole
// before a signal that ends the program: one that comes while the program is
// stopped ends it after it is raw again, and it then restores the mode.
TEST(HandBack, SignalWhileStoppedLeavesNoRawTerminal) {
  Session s({"1"});
  ASSERT_TRUE(term::MenuUp(s));
  s.send("D12");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "[12"));
  ASSERT_TRUE(s.wait_idle());
  kill(s.pid(), SIGTSTP);
  ASSERT_TRUE(Stopped(s)) << "not stopped";
  EXPECT_TRUE(s.wait([&] { return Tail(s) == "\x1b[0m"; })) << testing::PrintToString(Tail(s));
  EXPECT_TRUE(s.mode_restored()) << "raw mode while stopped";
  unsigned long long blocked = Blocked(s.pid());
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) EXPECT_TRUE(blocked >> (sig - 1) & 1) << "signal " << sig;
  kill(s.pid(), SIGTERM);
  kill(s.pid(), SIGCONT);
  EXPECT_EQ(s.wait_exit(), 128 + SIGTERM);
  EXPECT_TRUE(s.mode_restored());
  EXPECT_TRUE(s.output().ends_with("\x1b[0m\x1b[" + std::to_string(term::MenuTitleRow() + 1) + "H")) << testing::PrintToString(Tail(s));
}

// Stopped, resized, continued: the repaint fits the new size, row for row,
// whether the stop came through the program's handler or not.
TEST(HandBack, RepaintAfterAStopFitsTheNewSize) {
  const std::vector<std::string> menu = {"A Node configuration  ",
                                         "B Maintenance configuration   ",
                                         "G Game configuration   ",
                                         "L Redo lockfile ",
                                         "R Reset Game",
                                         "D Delay instead of pause? Nope!",
                                         "",
                                         "Q Quit                "};
  for (int stop : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(stop == SIGTSTP ? "SIGTSTP" : "SIGSTOP");
    Session s({"1"});
    ASSERT_TRUE(term::MenuUp(s));
    ASSERT_TRUE(s.wait_idle());
    std::size_t stopped = s.mark();
    kill(s.pid(), stop);
    ASSERT_TRUE(Stopped(s)) << "not stopped";
    // SIGTSTP turns the paste mode off for the shell (SIGSTOP cannot); it
    // goes on again with the repaint, whichever stopped the program.
    if (stop == SIGTSTP) {
      EXPECT_TRUE(s.wait([&] { return s.since(stopped).find("\x1b[?2004l") != std::string::npos; }));
    }
    s.resize(60, 8);
    std::size_t mark = s.mark();
    kill(s.pid(), SIGCONT);
    ASSERT_TRUE(s.wait([&] { return s.since(mark).find("\x1b[2J") != std::string::npos; })) << "no repaint";
    EXPECT_EQ(s.since(mark).find("\x1b[?2004h"), 0u);
    ASSERT_TRUE(s.wait_idle());
    for (int r = 1; r <= term::MenuRow('Q'); r++) EXPECT_EQ(s.row(r), Pad(menu[static_cast<std::size_t>(r - 1)], 60)) << "row " << r;
    EXPECT_FALSE(s.mode_restored()) << "raw again";
    s.send("D");  // the keys work on
    ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "[·····] ms")) << s.screen();
  }
}

// NO_COLOR: the program sets no colour, so it has none to take back; no
// SGR sequence at all, on an exit, a signal or a stop.
// Whether the output holds ESC [ digits and semicolons, then "m".
static bool HasSgr(const std::string &out) {
  for (std::size_t k = out.find("\x1b["); k != std::string::npos; k = out.find("\x1b[", k + 1)) {
    std::size_t e = out.find_first_not_of("0123456789;", k + 2);
    if (e != std::string::npos && out[e] == 'm') return true;
  }
  return false;
}

TEST(HandBack, NoColourSequenceUnderNoColor) {
  for (int sig : {0, SIGTERM, SIGTSTP}) {
    SCOPED_TRACE(sig);
    term::Options o;
    o.args = {"1"};
    o.env = {"NO_COLOR=1"};
    Session s(o);
    ASSERT_TRUE(term::MenuUp(s)) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    if (sig == 0) {
      s.send("Q");
      EXPECT_EQ(s.wait_exit(), 0);
    } else if (sig == SIGTERM) {
      kill(s.pid(), sig);
      EXPECT_EQ(s.wait_exit(), 128 + sig);
    } else {
      kill(s.pid(), sig);
      ASSERT_TRUE(Stopped(s)) << "not stopped";
      kill(s.pid(), SIGCONT);
      ASSERT_TRUE(s.wait_idle());
      s.send("Q");
      EXPECT_EQ(s.wait_exit(), 0);
    }
    EXPECT_TRUE(s.mode_restored());
    EXPECT_FALSE(HasSgr(s.output())) << testing::PrintToString(s.output());
  }
}

namespace {

// Polls without reading the terminal, which would free a blocked program.
bool Until(const std::function<bool()> &pred) {
  for (int i = 0; i < static_cast<int>(term::wait_limit) * 100; i++) {
    if (pred()) return true;
    usleep(10000);
  }
  return false;
}

// One key at a time, each read and answered by a paint, until the terminal's
// buffer is full and the program blocks in the write before its wait, with
// no key left unread: the terminal has stopped reading.
void Stall(Session &s) {
  // Where the program is: blocked in a write to the terminal, or waiting for
  // a key without a time limit; and how many reads it has made.
  auto in = [&](long call) {
    std::ifstream f("/proc/" + std::to_string(s.pid()) + "/syscall");
    std::string nr, a1, a2, a3;
    f >> nr >> a1 >> a2 >> a3;
    return nr == std::to_string(call) && (call == SYS_write ? a1 == "0x1" : a3 == "0x0");
  };
  auto reads = [&] {
    std::string io = term::read_file("/proc/" + std::to_string(s.pid()) + "/io");
    std::size_t at = io.find("syscr:");
    return at == std::string::npos ? -1 : std::stol(io.substr(at + 6));
  };
  bool blocked = false;
  for (int k = 0; k < 5000 && !blocked; k++) {
    long before = reads();
    s.send(k % 2 ? "[" : "]");
    ASSERT_TRUE(Until([&] { return reads() > before && ((blocked = in(SYS_write)) || in(SYS_ppoll)); }));
  }
  ASSERT_TRUE(blocked) << "the terminal's buffer never filled";
}

}  // namespace

// Stopped by SIGSTOP while its last paint waits for a terminal that takes
// nothing, and given back by the shell in the shell's mode: on SIGCONT the
// program still takes raw mode back and paints again, without a key.
TEST(HandBack, ContinuedInTheMiddleOfAWriteTakesTheTerminalBack) {
  Session s({"1"});
  ASSERT_TRUE(term::MenuUp(s));
  s.send("A");
  ASSERT_TRUE(s.wait_text(term::NodeFooterRow(), "Editing node: 1")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  int tty = open(("/proc/" + std::to_string(s.pid()) + "/fd/0").c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(tty, 0);
  ASSERT_NO_FATAL_FAILURE(Stall(s));
  kill(s.pid(), SIGSTOP);
  ASSERT_TRUE(Until([&] {
    std::string stat = term::read_file("/proc/" + std::to_string(s.pid()) + "/stat");
    std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T';
  }));
  ASSERT_EQ(tcsetattr(tty, TCSANOW, &s.initial_mode()), 0);  // the shell's mode
  close(tty);
  std::size_t mark = s.mark();
  kill(s.pid(), SIGCONT);
  // Only the repaint resets the colours: it cannot know the terminal's.
  EXPECT_TRUE(s.wait([&] { return s.since(mark).find("\x1b[0;") != std::string::npos; })) << "no repaint";
  ASSERT_TRUE(s.wait_idle());
  EXPECT_FALSE(s.mode_restored()) << "raw again";
  EXPECT_EQ(s.row(term::NodeFooterRow()).find("Editing node: "), 0u) << s.screen();
}

// A terminal that has stopped reading (a stalled SSH session) does not hold
// the program: SIGTERM and SIGHUP end it all the same, with the terminal's
// mode back and its file description, which the shell shares, left
// blocking.
TEST(HandBack, SignalEndsTheProgramOnAStalledTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Session s({"1"});
    ASSERT_TRUE(term::MenuUp(s));
    s.send("A");
    ASSERT_TRUE(s.wait_text(term::NodeFooterRow(), "Editing node: 1")) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    int flags = s.file_flags();
    ASSERT_NO_FATAL_FAILURE(Stall(s));
    kill(s.pid(), sig);
    ASSERT_TRUE(Until([&] { return !s.running(); })) << "still running on a stalled terminal";
    EXPECT_EQ(s.wait_exit(), 128 + sig);
    EXPECT_TRUE(s.mode_restored());
    EXPECT_EQ(s.file_flags(), flags);
  }
}

// The terminal drains after the program's end: what was still queued for
// it is gone, and any sequence it had half received is ended, so that the
// shell's prompt starts on a clean line in the terminal's own colours, with
// the screen above it as it was.
TEST(HandBack, PromptAfterASignalOnAStalledTerminalStartsClean) {
  for (bool nocolor : {false, true}) {
    SCOPED_TRACE(nocolor ? "NO_COLOR" : "colour");
    term::Options o;
    o.args = {"1"};
    if (nocolor) o.env = {"NO_COLOR=1"};
    Session s(o);
    ASSERT_TRUE(term::MenuUp(s));
    s.send("A");
    ASSERT_TRUE(s.wait_text(term::NodeFooterRow(), "Editing node: 1")) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    ASSERT_NO_FATAL_FAILURE(Stall(s));
    std::size_t m = s.mark();
    kill(s.pid(), SIGTERM);
    EXPECT_EQ(s.wait_exit(), 128 + SIGTERM);
    s.others_write("\x1b[0m$ ");  // a prompt, as bash's PS1 may begin
    ASSERT_TRUE(s.wait([&] { return s.screen().find('$') != std::string::npos; })) << s.screen();
    int r = 1;
    while (r < 25 && s.row(r).find('$') == std::string::npos) r++;
    EXPECT_EQ(s.row(r), Pad("$ ")) << s.screen();
    EXPECT_EQ(s.fg(1, r), own);
    EXPECT_EQ(s.bg(1, r), own);
    EXPECT_GT(r, 1);  // not over the screen's first row
    // The last words begin with CAN, which ends what the terminal had read
    // of a paint cut short, and reach it whole.
    std::string after = s.since(m);
    std::size_t can = after.rfind('\x18');
    ASSERT_NE(can, std::string::npos);
    EXPECT_EQ(after.substr(can), std::string("\x18\x1b[?2004l") + (nocolor ? "" : "\x1b[0m") + "\x1b[" + std::to_string(term::NodeTitleRow() + 1) + "H\x1b[0m$ ");
    EXPECT_EQ(s.cursor(), std::make_pair(3, r));
  }
}
