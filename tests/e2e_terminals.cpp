// Every terminal a sysop uses: sizes below 80x25 and resizing, the PC family
// (ANSI-BBS terminals and the Linux console) with bold for bright colours and
// code page 437 both ways, NO_COLOR, and a real tmux.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cp437ref.h"
#include "fixtures.h"

using term::MenuUp;
using term::Options;
using term::Pad;
using term::Session;

namespace {

// A screen and how to reach it from the start: the keys, then text that
// shows on every size tested (within 40x12) once they took effect. Rows from
// help on 80x25 move up so that the last stands on the terminal's last row.
struct Screen {
  const char *name;
  std::vector<std::string> args;
  std::string keys;
  int row;
  const char *text;
  int help_from = 0, help_rows = 0;
  bool exits = false;
};

const Screen every_screen[] = {
    {"menu", {"3"}, "", term::MenuRow('A'), "A Node configuration"},
    {"delay entry", {"3"}, "D25", term::MenuRow('D'), "[25"},
    {"node", {"3"}, "A", term::NodeRow('A'), "A Sysop Name"},
    {"sysop field", {"3"}, "AAda", term::NodeRow('A'), "[da"},
    {"node field", {"3"}, "ABNight", term::NodeRow('B'), "[Night"},
    {"time field", {"3"}, "AK12", term::NodeRow('K'), "[12"},
    {"door type", {"3"}, "AD", term::DoorQuestionRow(), "Choose a door type..."},
    {"door path", {"3"}, "AE/nonexistent/doors\r", term::NodeRow('E') + 1, "Create directory? [Y/n]?"},
    {"maintenance", {"3"}, "B", term::MaintRow('Q'), "Q Quit"},
    {"game", {"3"}, "G", term::GameRow('Q'), "Q Quit"},
    {"formula", {"3"}, "GA2L", term::GameRow('A'), "[2L", 22, 4},
    {"recovery", {"3"}, "GC4", term::GameRow('C'), "[4", 24, 2},
    {"hp recovery", {"3"}, "GH", term::GameRow('H'), "[", 24, 2},
    {"lock file", {"3"}, "L", 2, "Done! Press any key"},
    {"usage", {"?"}, "", 2, "Setup <cfgname>", 0, 0, true},
};

// The screen up and its paint finished.
void Show(Session &s, const Screen &sc) {
  if (!sc.exits) {
    ASSERT_TRUE(MenuUp(s)) << s.screen();
  }
  s.send(sc.keys);
  ASSERT_TRUE(s.wait_text(sc.row, sc.text)) << sc.name << "\n" << s.screen();
  if (sc.exits) ASSERT_EQ(s.wait_exit(), 255);
  else ASSERT_TRUE(s.wait_idle());
}

Options Sized(const Screen &sc, int cols, int rows, std::vector<std::string> env = {}) {
  Options o;
  o.args = sc.args;
  o.cols = cols;
  o.rows = rows;
  o.env = std::move(env);
  return o;
}

// Every cell of a cols x rows terminal shows what the 80x25 layout has
// there, in its colour, help rows moved up; the bottom right cell stays
// blank (writing it scrolls an ANSI.SYS-like terminal).
void ExpectWindow(const Session &full, const Session &s, const Screen &sc, int cols, int rows) {
  int help_top = rows - sc.help_rows + 1;
  std::string diff;
  for (int r = 1; r <= rows; r++) {
    int from = sc.help_rows && r >= help_top ? sc.help_from + r - help_top : r;
    for (int c = 1; c <= cols; c++) {
      bool corner = c == cols && r == rows;
      std::string want = corner ? " " : full.text(c, from, 1);
      int fg = corner ? s.fg(c, r) : full.fg(c, from);
      if (s.text(c, r, 1) != want || (want != " " && s.fg(c, r) != fg)) {
        diff += "row " + std::to_string(r) + " column " + std::to_string(c) + "\n";
        break;
      }
    }
  }
  EXPECT_EQ(diff, "") << sc.name << " at " << cols << "x" << rows << "\n" << s.screen() << full.screen();
}

bool HasSgr(const std::string &out, const std::function<bool(int)> &pred) {
  for (std::size_t k = out.find("\x1b["); k != std::string::npos; k = out.find("\x1b[", k + 1)) {
    std::size_t e = out.find_first_not_of("0123456789;", k + 2);
    if (e == std::string::npos || out[e] != 'm') continue;
    std::string params = out.substr(k + 2, e - k - 2);
    if (params.empty() && pred(0)) return true;
    for (std::size_t p = 0; p < params.size();) {
      std::size_t q = params.find(';', p);
      if (q == std::string::npos) q = params.size();
      if (pred(q > p ? std::stoi(params.substr(p, q - p)) : 0)) return true;
      p = q + 1;
    }
  }
  return false;
}

}  // namespace

// On 80x24 and down to 40x12 every screen shows the part of its 80x25 layout
// that fits, the field being edited stays on its own row, and nothing
// scrolls.
TEST(Sizes, EveryScreenShowsWhatFitsInPlace) {
  for (const Screen &sc : every_screen) {
    Session full(Sized(sc, 80, 25));
    Show(full, sc);
    EXPECT_EQ(full.scrolls(), 0) << sc.name;
    for (auto [cols, rows] : {std::pair{80, 24}, {40, 12}, {79, 25}}) {
      Session s(Sized(sc, cols, rows));
      Show(s, sc);
      ExpectWindow(full, s, sc, cols, rows);
      EXPECT_EQ(s.scrolls(), 0) << sc.name << " at " << cols << "x" << rows;
      auto [x, y] = full.cursor();
      // The cursor where the layout has it: the field being edited on its row.
      if (!sc.exits && x <= cols && y <= rows) {
        EXPECT_EQ(s.cursor(), full.cursor()) << sc.name << " at " << cols << "x" << rows;
      }
    }
  }
}

// The reset's rows: on a small terminal its dots still wrap at column 80 as
// on 80x25, and what falls outside is left out.
TEST(Sizes, ResetRowsFitWithoutScrolling) {
  for (auto [cols, rows] : {std::pair{80, 25}, {80, 24}, {40, 12}}) {
    term::Dir dir;
    for (int k = 0; k < 70; k++) term::write_file(dir.at(std::string("n").append(std::to_string(k)).append(".nws")), "x");
    Options o = term::In(dir);
    o.cols = cols;
    o.rows = rows;
    Session s(o);
    ASSERT_TRUE(MenuUp(s));
    ASSERT_TRUE(s.wait_idle());
    std::size_t m = s.mark();
    s.send("R");
    ASSERT_TRUE(s.wait([&] { return s.output().find("Cities files [] Done!", m) != std::string::npos; })) << s.screen();
    ASSERT_TRUE(MenuUp(s));
    ASSERT_TRUE(s.wait_idle());
    std::string out = s.since(m);
    term::Replay r(out.substr(0, out.rfind("\x1b[H\x1b[2J")), cols, rows);
    std::string dots = "Removing News Files [" + std::string(59, '.');
    EXPECT_EQ(r.row(3), Pad(dots.substr(0, static_cast<std::size_t>(cols)), static_cast<std::size_t>(cols)));
    EXPECT_EQ(r.row(4), Pad(std::string("...........] Done!").substr(0, static_cast<std::size_t>(cols)),
                            static_cast<std::size_t>(cols)));
    EXPECT_EQ(r.row(5).find("Removing No Play Files [] Done!"), 0u) << r.row(5);
    EXPECT_EQ(s.scrolls(), 0) << cols << "x" << rows;
  }
}

// Every key works on a small terminal as on a full one: edits reach the
// files.
TEST(Sizes, KeysWorkOnASmallTerminal) {
  Options o;
  o.args = {"0"};
  o.cols = 40;
  o.rows = term::NodeRow(']');  // the node steps on the last row, the node number below it
  Session s(o);
  ASSERT_TRUE(MenuUp(s));
  s.send("A");
  ASSERT_TRUE(s.wait_text(term::NodeRow(']'), "] Next node")) << s.screen();
  s.send("BSmall\r");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "Small")) << s.screen();
  s.send("]");  // the node number is below the last row: the file shows the step
  ASSERT_TRUE(s.wait([&] { return term::exists(s.path("umbr1.dat")); })) << s.screen();
  s.send("[Q");
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  s.send("GH7\r");
  ASSERT_TRUE(s.wait([&] { return s.row(term::GameRow('H')).find("H Hit Points recovery    7 s") == 0; })) << s.screen();
  EXPECT_EQ(term::read_file(s.path("setup.dat"))[262], 7);
  s.send("QQ");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(term::read_file(s.path("umbr0.dat")).substr(offsetof(TCONFIGREC, BBSNAME), 6), "\x05Small");
  EXPECT_EQ(s.scrolls(), 0);
}

// A resize paints the screen again at once, to fit; an open field goes on
// taking its text.
TEST(Sizes, ResizePaintsAgainToFit) {
  Options o;
  o.args = {"0"};
  Session s(o);
  ASSERT_TRUE(MenuUp(s));
  s.send("AB");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "[··")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  s.resize(40, term::NodeRow(']'));  // the node steps on the last row
  int scrolled = s.scrolls();
  auto small = [&] {
    return s.row(term::NodeRow('A')) == Pad("A Sysop Name               You", 40) &&
           s.row(term::NodeRow('E')) == Pad("E Door file path           /home/bbs/doo", 40) &&
           s.row(term::NodeRow(']')) == Pad("] Next node", 40) && s.cursor() == std::pair{28, term::NodeRow('B')};
  };
  ASSERT_TRUE(s.wait(small)) << s.screen();
  EXPECT_EQ(s.scrolls(), scrolled);
  s.send("Wi");
  s.resize(80, 25);
  ASSERT_TRUE(s.wait([&] { return s.row(term::NodeFooterRow()).find("Editing node: 0") == 0 && s.text(28, term::NodeRow('B'), 3) == "Wi·"; })) << s.screen();
  s.send("de\r");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "B BBS Name                 Wide ")) << s.screen();
  EXPECT_EQ(term::read_file(s.path("umbr0.dat")).substr(offsetof(TCONFIGREC, BBSNAME), 5), "\x04Wide");
  ASSERT_TRUE(s.wait_idle());
  std::size_t m = s.mark();
  s.resize(80, 24);
  scrolled = s.scrolls();
  ASSERT_TRUE(s.wait([&] { return s.since(m).find("\x1b[2J") != std::string::npos; }));
  ASSERT_TRUE(s.wait_idle());
  EXPECT_EQ(s.row(term::NodeFooterRow()), Pad("Editing node: 0"));
  EXPECT_EQ(s.scrolls(), scrolled);
  s.send("QQ");
  EXPECT_EQ(s.wait_exit(), 0);
}

// A resize while a field is open gives the screen that a fresh paint at the
// new size gives, the text typed so far in its place: help moved for the new
// height, an echo that ran on wrapped at the new width, and Backspace taking
// back exactly what it covered.
TEST(Sizes, ResizeWithAFieldOpenPaintsAfresh) {
  const struct {
    const char *name;
    int cols, rows;          // before
    std::string keys;        // from the main menu, the last ones typed into the field
    int to_cols, to_rows;    // after
    int backspaces;          // then, on both
  } cases[] = {
      {"recovery help", 80, 25, "GC", 40, 12, 0},
      {"recovery help down", 80, 24, "GD7", 80, 25, 1},
      {"formula help", 80, 25, "GA2L:", 40, 12, 2},
      {"delay", 80, 25, "D12", 40, 12, 1},
      {"bbs name run on", 100, 40, "AB" + std::string(60, 'n'), 80, 25, 12},
      {"time limit", 40, 12, "AK99", 80, 25, 0},
  };
  auto same = [](const Session &a, const Session &b, int cols, int rows) {
    std::string diff;
    for (int r = 1; r <= rows; r++)
      for (int c = 1; c <= cols; c++)
        if (a.text(c, r, 1) != b.text(c, r, 1) || (a.text(c, r, 1) != " " && a.fg(c, r) != b.fg(c, r))) {
          diff += "row " + std::to_string(r) + " column " + std::to_string(c) + "\n";
          break;
        }
    if (a.cursor() != b.cursor()) diff += "cursor\n";
    return diff;
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.args = {"0"};
    o.cols = c.cols;
    o.rows = c.rows;
    Session s(o);
    ASSERT_TRUE(MenuUp(s));
    s.send(c.keys);
    ASSERT_TRUE(s.wait_idle());
    std::size_t m = s.mark();
    s.resize(c.to_cols, c.to_rows);
    int scrolled = s.scrolls();  // rows a smaller terminal let go
    ASSERT_TRUE(s.wait([&] { return s.since(m).find("\x1b[2J") != std::string::npos; }));
    ASSERT_TRUE(s.wait_idle());
    o.cols = c.to_cols;
    o.rows = c.to_rows;
    Session fresh(o);
    ASSERT_TRUE(MenuUp(fresh));
    fresh.send(c.keys);
    ASSERT_TRUE(fresh.wait_idle());
    EXPECT_EQ(same(s, fresh, c.to_cols, c.to_rows), "") << s.screen() << fresh.screen();
    std::string back(static_cast<std::size_t>(c.backspaces), '\x7f');
    s.send(back);
    fresh.send(back);
    ASSERT_TRUE(s.wait_idle());
    ASSERT_TRUE(fresh.wait_idle());
    EXPECT_EQ(same(s, fresh, c.to_cols, c.to_rows), "") << s.screen() << fresh.screen();
    EXPECT_EQ(s.scrolls(), scrolled);
  }
}

// Shown on a narrow terminal, the formula's row is still the 80-column one:
// widened, the terminal shows all of it.
TEST(Sizes, WideningShowsTheWholeRow) {
  term::Dir d;
  std::string setup = term::DefaultSetup(), bp;
  for (int k = 0; k < 6; k++) bp += "1234567890";
  setup.replace(0, 61, "\x3c" + bp);
  term::write_file(d.at("setup.dat"), setup);
  Options o = term::In(d);
  o.cols = 40;
  o.rows = 12;
  Session s(o);
  ASSERT_TRUE(MenuUp(s));
  s.send("G");
  ASSERT_TRUE(s.wait_text(term::GameRow('Q'), "Q Quit")) << s.screen();
  EXPECT_EQ(s.row(term::GameRow('A')), "A Build Points formula   " + bp.substr(0, 15));
  ASSERT_TRUE(s.wait_idle());
  s.resize(80, 25);
  ASSERT_TRUE(s.wait([&] { return s.row(term::GameRow('A')) == "A Build Points formula   " + bp.substr(0, 55); })) << s.screen();
  EXPECT_EQ(s.row(term::GameRow('B')), Pad("B Stat Bar               Nope!"));
}

namespace {

// The menu, the node screen and the delay field, each painted whole: the
// output of each paint.
struct Painted {
  std::unique_ptr<Session> s;
  std::string menu, node, field;
};

Painted Paints(Options o) {
  Painted r;
  o.args = {"0"};
  r.s = std::make_unique<Session>(o);
  Session &s = *r.s;
  EXPECT_TRUE(MenuUp(s) && s.wait_idle()) << s.screen();
  r.menu = s.output();
  r.node = term::Paint(s, "A", term::title);
  r.field = term::Paint(s, "Q", term::title);
  std::size_t m = s.mark();
  s.send("D");
  EXPECT_TRUE(s.wait_text(term::MenuRow('D'), "[")) << s.screen();
  EXPECT_TRUE(s.wait_idle());
  r.field = s.since(m);
  return r;
}

bool Bright(int n) { return n >= 90 && n <= 97; }

// Every cell of the 80x25 screen in text and colour.
std::string Cells(const Session &s) {
  std::string out;
  for (int r = 1; r <= 25; r++)
    for (int c = 1; c <= 80; c++) out += s.text(c, r, 1) + static_cast<char>('A' + s.fg(c, r) + 2) + static_cast<char>('A' + s.bg(c, r) + 2);
  return out;
}

}  // namespace

// The PC family gets bright colours as bold plus 30 to 37 and never 90 to
// 97; a terminal reading bold as bright shows every colour of the xterm
// screen. Outside UTF-8 it gets code page 437 as it is: 250 as 0xFA.
TEST(PcFamily, BoldForBrightAndCodePage437) {
  const struct {
    const char *term, *locale;
    bool pc;
    std::string dot;  // how 250 goes out
  } cases[] = {
      {"xterm", "C.UTF-8", false, "\xc2\xb7"}, {"xterm", "C", false, "."},
      // a BBS's names for its callers' terminals: code page 437 whatever the host's locale
      {"pc3", "C", true, "\xfa"},              {"pc3", "C.UTF-8", true, "\xfa"},
      {"ansi-bbs", "C", true, "\xfa"},         {"ansi-bbs", "en_US.UTF-8", true, "\xfa"},
      {"syncterm", "POSIX", true, "\xfa"},     {"syncterm", "C.UTF-8", true, "\xfa"},
      {"pcansi", "C", true, "\xfa"},           {"pcansi-25", "C.UTF-8", true, "\xfa"},
      {"ansi", "C", true, "\xfa"},             {"ansi", "C.UTF-8", true, "\xfa"},
      // consoles of other systems: the locale's rule
      {"scoansi", "C", true, "\xfa"},          {"scoansi", "C.UTF-8", true, "\xc2\xb7"},
      {"cons25", "C", true, "\xfa"},           {"cons25", "C.UTF-8", true, "\xc2\xb7"},
      // the Linux console's map is Latin-1: the ASCII fallback outside UTF-8
      {"linux", "C", true, "."},                {"linux", "C.UTF-8", true, "\xc2\xb7"},
  };
  Options ref;
  Painted want = Paints(ref);
  std::string screen = Cells(*want.s);
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.locale);
    Options o;
    o.env = {std::string("TERM=") + c.term, std::string("LC_ALL=") + c.locale};
    o.bold_bright = c.pc;
    o.cp437 = c.dot == "\xfa";
    Painted got = Paints(o);
    EXPECT_EQ(HasSgr(got.menu, Bright), !c.pc);
    EXPECT_EQ(HasSgr(got.node, Bright), !c.pc);
    EXPECT_EQ(HasSgr(got.field, Bright), !c.pc);
    EXPECT_EQ(HasSgr(got.node, [](int n) { return n == 1; }), c.pc);
    std::size_t dots = 0;  // the delay field is five places wide
    for (std::size_t k = got.field.find(c.dot); k != std::string::npos; k = got.field.find(c.dot, k + 1)) dots++;
    EXPECT_EQ(dots, 5u) << testing::PrintToString(got.field);
    if (c.dot != ".") {
      EXPECT_EQ(Cells(*got.s), screen) << got.s->screen();
    }
    // The bracketed paste mode only for the xterm family.
    EXPECT_EQ(got.s->output().find("\x1b[?2004h") != std::string::npos, !c.pc);
  }
}

// A formula that fills row 1 to the last column: a PC terminal may wrap at
// once there (ANSI.SYS does), so the next row is reached by its place; an
// xterm-like one gets the line end it always got.
TEST(PcFamily, AFullRowEndsByPlace) {
  for (auto [name, after] : {std::pair{"pc3", "\x1b[2H"}, {"xterm", "\r\n"}}) {
    SCOPED_TRACE(name);
    term::Dir d;
    std::string setup = term::DefaultSetup(), bp;
    for (int k = 0; k < 6; k++) bp += "1234567890";
    setup.replace(0, 61, "\x3c" + bp);
    term::write_file(d.at("setup.dat"), setup);
    Options o = term::In(d);
    o.env = {std::string("TERM=") + name};
    o.bold_bright = std::string(name) == "pc3";
    Session s(o);
    ASSERT_TRUE(MenuUp(s));
    std::string out = term::Paint(s, "G", "Quit");
    EXPECT_NE(out.find("1234567890123456789012345" + std::string(after)), std::string::npos) << testing::PrintToString(out);
    EXPECT_EQ(s.row(term::GameRow('A')), "A Build Points formula   " + bp.substr(0, 55));
    EXPECT_EQ(s.row(term::GameRow('B')), Pad("B Stat Bar               Nope!"));
  }
}

// Typed bytes above 127 are code page 437 on an ANSI-BBS terminal: é
// arrives as 0x82 and is stored so.
TEST(PcFamily, TypedCodePage437IsStored) {
  for (const char *locale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {  // the host's locale says nothing of the caller
    SCOPED_TRACE(locale);
    Options o;
    o.args = {"0"};
    o.env = {"TERM=pc3", locale};
    o.cp437 = o.bold_bright = true;
    Session s(o);
    ASSERT_TRUE(MenuUp(s));
    s.send("AB");
    ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "[·")) << s.screen();
    std::size_t m = s.mark();
    s.send("Caf\x82\r");
    ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "B BBS Name                 Café ")) << s.screen();
    EXPECT_NE(s.since(m).find("Caf\x82"), std::string::npos);
    EXPECT_EQ(term::read_file(s.path("umbr0.dat")).substr(offsetof(TCONFIGREC, BBSNAME), 5), "\x04" "Caf\x82");
  }
}

// Every byte from 128 to 255 both ways on a UTF-8 terminal: typed as its
// Unicode character it is stored as the code page 437 byte, and its echo and
// the stored formula show that character again.
TEST(CodePage437, EveryByteTypedStoredAndShown) {
  Options o;
  o.args = {"0"};
  Session s(o);
  ASSERT_TRUE(MenuUp(s));
  s.send("GA");
  ASSERT_TRUE(s.wait_text(term::GameRow('A'), "[····")) << s.screen();
  std::string typed, bytes;
  for (int b = 128; b < 256; b++) {
    typed += term::Utf8(term::cp437_unicode[b - 128]);
    bytes += static_cast<char>(b);
  }
  s.send(typed);
  ASSERT_TRUE(s.wait_idle());
  // The echo from column 27 of the formula's row runs on into the next.
  std::string echo = s.text(27, term::GameRow('A'), 54) + s.text(1, term::GameRow('A') + 1, 74);
  EXPECT_EQ(echo, typed) << s.screen();
  s.send("\r");
  ASSERT_TRUE(s.wait_text(term::GameRow('Q'), "Q Quit")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  EXPECT_EQ(term::read_file(s.path("setup.dat")).substr(0, 129), "\x80" + bytes);
  std::string shown;  // the formula's row holds its first 55 characters
  for (int b = 128; b < 128 + 55; b++) shown += term::Utf8(term::cp437_unicode[b - 128]);
  EXPECT_EQ(s.text(26, term::GameRow('A'), 55), shown);
}

// Bytes 128 to 159 of a stored text go out raw only to an ANSI-BBS
// terminal, where they are glyphs; an 8-bit terminal that may take them for
// C1 controls (0x9B is CSI) gets a stand-in, and typed ones are no text.
TEST(PcFamily, NoC1ControlFromStoredText) {
  const struct {
    const char *term, *locale;
    bool raw;
    const char *shown;
    std::string stored;  // after typing CSI A, NEL and x
  } cases[] = {{"linux", "C", false, "A??Z", "\x01x"},
               {"xterm", "C", false, "A??Z", "\x01x"},
               {"xterm", "en_US.IBM437", false, "A??Z", "\x01x"},
               {"pc3", "C", true, "A¢éZ", "\x04\x9b" "A\x85x"},
               {"ansi-bbs", "C", true, "A¢éZ", "\x04\x9b" "A\x85x"},
               {"linux", "C.UTF-8", false, "A¢éZ", "\x01x"}};  // a raw CSI there is no character: a sequence
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.locale);
    term::Dir d;
    std::string rec = term::DefaultRec();
    rec.replace(offsetof(TCONFIGREC, BBSNAME), 5, "\x04" "A\x9b\x82Z");
    term::write_file(d.at("umbr0.dat"), rec);
    Options o = term::In(d);
    o.env = {std::string("TERM=") + c.term, std::string("LC_ALL=") + c.locale};
    o.cp437 = c.raw;
    Session s(o);
    ASSERT_TRUE(MenuUp(s));
    std::string node = term::Paint(s, "A", term::title);
    bool c1 = false;
    for (char b : node) c1 |= static_cast<unsigned char>(b) >= 0x80 && static_cast<unsigned char>(b) < 0xA0;
    EXPECT_EQ(c1, c.raw);
    EXPECT_EQ(s.text(28, term::NodeRow('B'), 4), c.shown);
    s.send("B\x9b" "A\x85x\r");
    ASSERT_TRUE(s.wait([&] { return term::read_file(s.path("umbr0.dat")).substr(offsetof(TCONFIGREC, BBSNAME), c.stored.size()) == c.stored; }))
        << testing::PrintToString(term::read_file(s.path("umbr0.dat")).substr(offsetof(TCONFIGREC, BBSNAME), 6));
    ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "B BBS Name")) << s.screen();
  }
}

// NO_COLOR set and not empty: no colour sequence at all, the same text in
// the same places; empty, it changes nothing.
TEST(NoColor, SameScreensWithoutColour) {
  Painted plain = Paints(Options{});
  for (const char *v : {"NO_COLOR=1", "NO_COLOR="}) {
    SCOPED_TRACE(v);
    Options o;
    o.env = {v};
    Painted got = Paints(o);
    bool off = std::string(v) != "NO_COLOR=";
    for (auto *out : {&got.menu, &got.node, &got.field})
      EXPECT_EQ(HasSgr(*out, [](int) { return true; }), !off);
    for (int r = 1; r <= 25; r++) EXPECT_EQ(got.s->row(r), plain.s->row(r)) << r;
    EXPECT_EQ(got.s->cursor(), plain.s->cursor());
    if (!off) {
      EXPECT_EQ(got.field, plain.field);
    }
  }
}

namespace {

// One tmux server of its own, on a socket in a fresh directory.
struct Tmux {
  term::Dir d;
  std::string tmux = "tmux -S " + d.at("sock") + " ";

  static std::string Sh(const std::string &cmd) {
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
  Tmux(int cols, int rows) {
    term::write_file(d.at("conf"), "set -g status off\n");
    std::string cmd = "env -u TMUX LC_ALL=C.UTF-8 " + tmux + "-f " + d.at("conf") + " new-session -d -x " +
                      std::to_string(cols) + " -y " + std::to_string(rows) + " -c " + d.path + " '" +
                      UMBRSETUP_PATH + " 3' 2>&1";
    EXPECT_EQ(Sh(cmd), "");
  }
  ~Tmux() { Sh(tmux + "kill-server 2>/dev/null"); }
  void Send(const std::string &keys) { Sh(tmux + "send-keys -l '" + keys + "'"); }
  // capture-pane -e: the rows with their colour sequences.
  std::string Capture() { return Sh(tmux + "capture-pane -p -e"); }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows{""};
    std::string c = Capture();
    for (std::size_t k = 0; k < c.size(); k++) {
      if (c[k] == '\x1b') k = c.find_first_not_of("[0123456789;", k + 1);
      else if (c[k] == '\n') rows.emplace_back();
      else rows.back() += c[k];
    }
    return rows;
  }
  std::string Cursor() { return Sh(tmux + "display -p '#{cursor_x},#{cursor_y}'"); }
  // Waits until every row given stands in its place.
  bool Shows(const std::vector<std::pair<int, std::string>> &want) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(term::wait_limit);
    for (;;) {
      std::vector<std::string> rows = Rows();
      bool all = true;
      for (auto &[r, text] : want)
        all &= static_cast<std::size_t>(r) <= rows.size() && rows[static_cast<std::size_t>(r - 1)] == text;
      if (all) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      usleep(50000);
    }
  }
};

}  // namespace

// Inside a real tmux at 80x24, the size most terminals open with: the menu,
// the node screen and the game screen with a field open stand where the
// 80x25 layout puts them, the help on the last rows, in colour.
TEST(Tmux, ScreensInPlaceAt80x24) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  Tmux t(80, 24);
  std::vector<std::pair<int, std::string>> menu = {
      {term::MenuRow('A'), "A Node configuration"},
      {term::MenuRow('D'), "D Delay instead of pause? Nope!"},
      {term::MenuRow('Q'), "Q Quit"},
      {term::MenuTitleRow(), term::title}};
  ASSERT_TRUE(t.Shows(menu)) << t.Capture();
  for (const char *coloured : {"\x1b[31mNode configuration", "\x1b[97mNope!", "\x1b[90mUmbravel"})
    EXPECT_NE(t.Capture().find(coloured), std::string::npos) << coloured << "\n" << t.Capture();
  t.Send("A");
  ASSERT_TRUE(t.Shows({{term::NodeRow('A'), "A Sysop Name               You"},
                       {term::NodeRow('E'), "E Door file path           /home/bbs/doors/"},
                       {term::NodeRow('['), "[ Previous node"},
                       {term::NodeRow('Q'), "Q Quit"},
                       {term::NodeFooterRow(), "Editing node: 3"},
                       {term::NodeTitleRow(), term::title}}))
      << t.Capture();
  t.Send("Q");
  ASSERT_TRUE(t.Shows(menu)) << t.Capture();
  t.Send("GC4");
  ASSERT_TRUE(t.Shows({{1, "A Build Points formula   L:7"},
                       {2, "B Stat Bar               Nope!"},
                       {3, "C Normal Mana recovery   [4··]"},
                       {4, "D mp recovery at temple  5 s"},
                       {8, "H Hit Points recovery    9 s"},
                       {10, "Q Quit"},
                       {22, ""},
                       {23, "Normal Mana recovery. Number of seconds before a user gain one mp"},
                       {24, "from 0 to 255. 0 to disable recovery"}}))
      << t.Capture();
  EXPECT_EQ(t.Cursor(), "27,2\n");  // on the field, after the 4
  t.Send("\r");
  ASSERT_TRUE(t.Shows({{3, "C Normal Mana recovery   4 s"}, {23, ""}, {24, ""}})) << t.Capture();
  t.Send("A");
  ASSERT_TRUE(t.Shows({{1, "A Build Points formula   [········································]"},
                       {20, ""},
                       {21, "Form: First number : second number"},
                       {24, "To multiply, write: 'cL' or 'Lc' where c is a constant"}}))
      << t.Capture();
}
