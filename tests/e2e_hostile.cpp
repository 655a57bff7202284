// Hostile data through a real terminal: the record files may be written by
// other accounts, so no byte of their texts may act on the terminal; code
// page 437 texts shown and typed on UTF-8 and plain terminals; files that
// are no files.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "fixtures.h"

using term::DefaultRec;
using term::DefaultSetup;
using term::MenuUp;
using term::Pad;
using term::Session;
using term::title;

namespace {

// The glyphs of the controls 0 to 31, then of 127, as code page 437 draws them.
const char *const control_glyphs = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂";

// Bytes 128 to 255 in UTF-8, by the system's own converter.
std::string Cp437(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "no converter";
  std::string in(bytes), out(bytes.size() * 4, '\0');
  char *ip = in.data(), *op = out.data();
  std::size_t il = in.size(), ol = out.size();
  std::size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return "no conversion";
  out.resize(out.size() - ol);
  return out;
}

std::string Bytes(int from, int to) {
  std::string s;
  for (int b = from; b <= to; b++) s += static_cast<char>(b);
  return s;
}

// Stores a text with its length byte at off.
void Put(std::string &rec, std::size_t off, std::string_view t) {
  rec[off] = static_cast<char>(t.size());
  rec.replace(off + 1, t.size(), t);
}

// What in a run of output could act on the terminal beyond the console's own
// CSI sequences and line ends: another control, an ESC that starts no CSI,
// DEL, a byte that is not UTF-8, or a C1 control in UTF-8. Empty when none.
std::string Active(std::string_view out) {
  for (std::size_t k = 0; k < out.size(); k++) {
    auto b = static_cast<unsigned char>(out[k]);
    std::string at = " at byte " + std::to_string(k);
    if (b == 0x1b) {
      if (k + 1 >= out.size() || out[k + 1] != '[') return "ESC without [" + at;
      for (k += 2; k < out.size() && out[k] >= 0x30 && out[k] <= 0x3F; k++) {}
      if (k >= out.size() || out[k] < 0x40 || out[k] > 0x7E) return "unfinished CSI" + at;
      continue;
    }
    if (b == '\r' || b == '\n') continue;
    if (b < 32 || b == 127) return "control " + std::to_string(b) + at;
    if (b < 0x80) continue;
    int more = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    if (b >= 0xF5 || more < 0) return "not UTF-8" + at;
    uint32_t cp = b & (more == 3 ? 0x07u : more == 2 ? 0x0Fu : 0x1Fu);
    for (; more > 0; more--) {
      if (++k >= out.size() || (static_cast<unsigned char>(out[k]) & 0xC0) != 0x80) return "broken UTF-8" + at;
      cp = cp << 6 | (static_cast<unsigned char>(out[k]) & 0x3Fu);
    }
    if (cp >= 0x80 && cp < 0xA0) return "C1 control" + at;
  }
  return {};
}

std::size_t Count(std::string_view hay, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t p = hay.find(needle); p != std::string_view::npos; p = hay.find(needle, p + 1)) n++;
  return n;
}

// A data directory filled before the program starts.
struct Dir : term::Dir {
  term::Options With(std::vector<std::string> env = {}) const {
    term::Options o = term::In(*this);
    o.env = std::move(env);
    return o;
  }
};

// From the menu to a fully painted node screen; the output of its paint.
std::string OpenNode(Session &s) {
  EXPECT_TRUE(MenuUp(s)) << s.screen();
  EXPECT_TRUE(s.wait_idle());
  std::size_t m = s.mark();
  s.send("A");
  EXPECT_TRUE(s.wait_text(term::NodeTitleRow(), title)) << s.screen();
  EXPECT_TRUE(s.wait_idle());
  return s.since(m);
}

std::string OpenGame(Session &s) {
  EXPECT_TRUE(MenuUp(s)) << s.screen();
  EXPECT_TRUE(s.wait_idle());
  std::size_t m = s.mark();
  s.send("G");
  EXPECT_TRUE(s.wait_text(term::GameRow('Q'), "Q Quit")) << s.screen();
  EXPECT_TRUE(s.wait_idle());
  return s.since(m);
}

}  // namespace

// A BBS name that would set the window title and clear the screen.
TEST(Injection, EscapesInABbsNameAreShownAsGlyphs) {
  Dir d;
  std::string r = DefaultRec();
  Put(r, offsetof(TCONFIGREC, BBSNAME), "\x1b]0;owned\x07\x1b[2J");
  term::write_file(d.at("umbr0.dat"), r);
  Session s(d.With());
  std::string paint = OpenNode(s);
  EXPECT_EQ(s.row(term::NodeRow('A')), Pad("A Sysop Name               You"));
  EXPECT_EQ(s.row(term::NodeRow('B')), Pad("B BBS Name                 ←]0;owned•←[2J"));
  EXPECT_EQ(s.row(term::NodeRow('D')), Pad("D Doortype                 Door.sys"));
  EXPECT_EQ(s.row(term::NodeRow('E')), Pad("E Door file path           /home/bbs/doors/"));
  EXPECT_EQ(s.row(term::NodeFooterRow()), Pad("Editing node: 0"));
  EXPECT_EQ(s.row(term::NodeTitleRow()), Pad(title));
  EXPECT_EQ(paint.find("\x1b]"), std::string::npos);
  EXPECT_EQ(paint.find('\x07'), std::string::npos);
  EXPECT_EQ(Count(paint, "\x1b[2J"), 1u) << "one clear, the paint's own";
  EXPECT_EQ(paint.rfind("\x1b[2J"), paint.find("\x1b[2J"));
  EXPECT_EQ(Active(paint), "");
  EXPECT_EQ(term::read_file(d.at("umbr0.dat")), r);  // showing it writes nothing
}

// Every control, DEL and every byte that is a C1 control in Latin-1, in each
// text that a file gives: only glyphs reach the terminal.
TEST(Injection, EveryStoredTextIsShownInert) {
  Dir d;
  std::string r = DefaultRec();
  std::string controls = Bytes(0, 31) + "\x7f";
  Put(r, offsetof(TCONFIGREC, SYSOPNAME), controls);
  Put(r, offsetof(TCONFIGREC, BBSNAME), Bytes(0x80, 0x9F));
  Put(r, offsetof(TCONFIGREC, PATH), "\x1b[31m\x9b" "2J\x1bP/");
  term::write_file(d.at("umbr0.dat"), r);
  std::string setup = DefaultSetup();
  Put(setup, 0, "\x1b]0;owned\x07\x9b" "2J\x1b" "c\x85\x8d");
  term::write_file(d.at("setup.dat"), setup);
  Session s(d.With());
  std::string paint = OpenNode(s);
  EXPECT_EQ(s.row(term::NodeRow('A')), Pad("A Sysop Name               " + std::string(control_glyphs)));
  EXPECT_EQ(s.row(term::NodeRow('B')), Pad("B BBS Name                 " + Cp437(Bytes(0x80, 0x9F))));
  EXPECT_EQ(s.row(term::NodeRow('E')), Pad("E Door file path           ←[31m¢2J←P/"));
  EXPECT_EQ(s.row(term::NodeRow('F')), Pad("F Multinode?               Yup!"));
  EXPECT_EQ(s.row(term::NodeTitleRow()), Pad(title));
  EXPECT_EQ(Active(paint), "");
  EXPECT_EQ(Count(paint, "\x1b[2J"), 1u);
  s.send("Q");
  paint = OpenGame(s);
  EXPECT_EQ(s.row(term::GameRow('A')), Pad("A Build Points formula   ←]0;owned•¢2J←càì"));
  EXPECT_EQ(s.row(term::GameRow('B')), Pad("B Stat Bar               Nope!"));
  EXPECT_EQ(Active(paint), "");
  EXPECT_EQ(Count(paint, "\x1b[2J"), 1u);
}

// Controls and typed C1 characters never enter a name: nothing of them is
// stored, and their echo acts on nothing.
TEST(Injection, ReadLineStoresNoControl) {
  Session s({"0"});
  OpenNode(s);
  s.send("B");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "]")) << s.screen();
  std::size_t m = s.mark();
  s.send("A\x01\x02\x07\t\x0b\x0c\x0e\x1f\x1b[2J\xc2\x9b\xc2\x85" "B");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "[AB···")) << s.screen();
  s.send("\r");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "BBS Name                 AB ")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  EXPECT_EQ(Active(s.since(m)), "");
  std::string f = term::read_file(s.path("umbr0.dat"));
  EXPECT_EQ(f.substr(offsetof(TCONFIGREC, BBSNAME), 3), "\x02" "AB");
}

// Every byte from 128 to 255 of a stored text: its code page 437 character on
// a UTF-8 terminal, "?" on any other (250, the field's dot, as ".").
TEST(CodePage437, EveryHighByteShowsItsCharacter) {
  const struct {
    const char *locale;
    bool utf8;
  } cases[] = {{"LC_ALL=C.UTF-8", true}, {"LC_ALL=C", false}, {"LC_ALL=en_US.ISO-8859-1", false}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.locale);
    auto shown = [&](int from, int to) {
      if (c.utf8) return Cp437(Bytes(from, to));
      std::string q;
      for (int b = from; b <= to; b++) q += b == 250 ? '.' : '?';
      return q;
    };
    Dir d;
    std::string r = DefaultRec();
    Put(r, offsetof(TCONFIGREC, BBSNAME), Bytes(128, 167));
    Put(r, offsetof(TCONFIGREC, SYSOPNAME), Bytes(168, 203));
    Put(r, offsetof(TCONFIGREC, PATH), Bytes(204, 243));
    term::write_file(d.at("umbr0.dat"), r);
    std::string setup = DefaultSetup();
    Put(setup, 0, Bytes(244, 255));
    term::write_file(d.at("setup.dat"), setup);
    Session s(d.With({c.locale}));
    std::string paint = OpenNode(s);
    EXPECT_EQ(s.row(term::NodeRow('A')), Pad("A Sysop Name               " + shown(168, 203)));
    EXPECT_EQ(s.row(term::NodeRow('B')), Pad("B BBS Name                 " + shown(128, 167)));
    EXPECT_EQ(s.row(term::NodeRow('E')), Pad("E Door file path           " + shown(204, 243)));
    EXPECT_EQ(s.row(term::NodeTitleRow()), Pad(title));
    EXPECT_EQ(Active(paint), "");
    if (!c.utf8) {
      for (char b : paint) EXPECT_LT(static_cast<unsigned char>(b), 0x80) << "a raw high byte";
    }
    s.send("Q");
    paint = OpenGame(s);
    EXPECT_EQ(s.row(term::GameRow('A')), Pad("A Build Points formula   " + shown(244, 255)));
    EXPECT_EQ(Active(paint), "");
  }
}

// A typed character is stored as its code page 437 byte, one byte and one
// place of the field's length each; one that the code page lacks is refused
// without an echo.
TEST(CodePage437, TypedCharactersTakeOneByteEach) {
  Session s({"0"});
  OpenNode(s);
  s.send("B");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "]"));
  s.send("é€ß☺");  // the euro sign has no place; ☺ is a glyph, not a character
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "[éß··")) << s.screen();
  EXPECT_EQ(s.cursor(), std::make_pair(30, term::NodeRow('B')));
  s.send("\r");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "BBS Name                 éß ")) << s.screen();
  EXPECT_EQ(term::read_file(s.path("umbr0.dat")).substr(offsetof(TCONFIGREC, BBSNAME), 3), "\x02\x82\xe1");

  std::string forty;
  for (int k = 0; k < 40; k++) forty += "é";
  s.send("B");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "]"));
  s.send(forty);
  ASSERT_TRUE(s.wait([&] { return s.cursor() == std::make_pair(68, term::NodeRow('B')); })) << s.screen();
  s.send("é\r");  // one more is echoed and dropped
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "BBS Name                 " + forty + " ")) << s.screen();
  std::string f = term::read_file(s.path("umbr0.dat"));
  ASSERT_EQ(f.size(), sizeof(TCONFIGREC));
  EXPECT_EQ(f.substr(offsetof(TCONFIGREC, BBSNAME), 41), "\x28" + std::string(40, '\x82'));
  EXPECT_EQ(f.substr(offsetof(TCONFIGREC, SYSOPNAME), 4), "\x03You");
}

// On a terminal that is not UTF-8 the field's dots are "." and a typed UTF-8
// character is refused whole.
TEST(CodePage437, PlainTerminalTypesAscii) {
  Dir d;
  Session s(d.With({"LC_ALL=C"}));
  OpenNode(s);
  s.send("B");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "[" + std::string(33, '.') + "]")) << s.screen();
  s.send("a");
  s.send("é");
  s.send("\x82" "b");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "[ab...")) << s.screen();
  s.send("\r");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "BBS Name                 ab ")) << s.screen();
  EXPECT_EQ(term::read_file(d.at("umbr0.dat")).substr(offsetof(TCONFIGREC, BBSNAME), 3), "\x02" "ab");
}

// Record files replaced by named pipes, which another account with write
// access to the directory can make: they read as empty, so the defaults
// apply; nothing waits for a writer that never comes.
TEST(Hostile, PipesInPlaceOfRecordFilesDoNotHang) {
  Dir d;
  for (const char *name : {"umbr0.dat", "umbr1.dat", "maint.dat", "setup.dat"})
    ASSERT_EQ(mkfifo(d.at(name).c_str(), 0666), 0) << name;
  Session s(d.With());
  OpenNode(s);
  EXPECT_EQ(s.row(term::NodeRow('B')), Pad("B BBS Name                 Your BBS"));
  std::size_t m = s.mark();
  s.send("]");
  ASSERT_TRUE(s.wait([&] { return s.since(m).find("Editing node: 1") != std::string::npos; })) << s.screen();
  ASSERT_TRUE(s.wait_text(term::NodeTitleRow(), title)) << s.screen();
  EXPECT_EQ(s.row(term::NodeRow('B')), Pad("B BBS Name                 Your BBS"));
  s.send("Q");
  ASSERT_TRUE(MenuUp(s));
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
  struct stat st {};
  ASSERT_EQ(lstat(d.at("umbr0.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A named pipe or a directory in place of the lock table ends the start,
// as any other fault of that file does: with its report on a restored
// terminal, never waiting for a writer.
TEST(Hostile, NoFileInPlaceOfTheLockTableIsFatal) {
  const struct {
    bool pipe;
    const char *report;
    int status;
  } cases[] = {
      {true, "lockfile.lck: read: error 22 (Invalid argument)", 22},
      {false, "lockfile.lck: create: error 21 (Is a directory)", 21},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pipe ? "pipe" : "directory");
    Dir d;
    ASSERT_EQ(c.pipe ? mkfifo(d.at("lockfile.lck").c_str(), 0666) : mkdir(d.at("lockfile.lck").c_str(), 0755), 0);
    Session s(d.With());
    EXPECT_EQ(s.wait_exit(), c.status) << s.screen();
    EXPECT_TRUE(s.mode_restored());
    EXPECT_NE(s.screen().find(c.report), std::string::npos) << s.screen();
  }
}
