// The node screen through a real terminal: its rows and colours, every key,
// the door type chooser, the door file path with its "Create directory?"
// question, and the steps between nodes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "fixtures.h"
#include "mudvar.h"

using term::DefaultRec;
using term::Session;
using term::title;
using term::Str;
using term::Byte;
using term::Word;

namespace {

const int green = 2, red = 4, grey = 8, white = 15, black = 0;

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// Text from column c to the end of the row.
std::string Rest(Session &s, int c, int r) { return s.text(c, r, 81 - c); }
// What Rest gives for the text t.
std::string Padded(std::string t, int c) { return term::Pad(std::move(t), static_cast<std::size_t>(81 - c)); }

bool NodeUp(Session &s) { return s.wait_text(term::NodeTitleRow(), title); }

// From the start to the node screen.
void Open(Session &s) {
  ASSERT_TRUE(s.wait_text(term::MenuTitleRow(), title)) << s.screen();
  s.send("A");
  ASSERT_TRUE(NodeUp(s)) << s.screen();
  ASSERT_TRUE(s.wait_idle());
}

// Sends keys that end in a repaint of the node screen and waits for it.
void Repaint(Session &s, std::string_view keys) { term::Paint(s, keys, title); }

}  // namespace

TEST(NodeScreen, PaintsEveryRowInItsColours) {
  Session s({"3"});
  Open(s);
  // What a first run shows on each row with a key. The rows and their
  // labels come from the screen's table, so a row added there fails here
  // until its value on a first run is written down.
  const struct {
    char key;
    const char *value;
  } first_run[] = {
      {'A', "You"}, {'B', "Your BBS"}, {'D', "Door.sys"}, {'E', "/home/bbs/doors/"}, {'F', "Yup!"},
      {'J', "Nope!"}, {'K', "0"}, {'L', ""}, {'M', "Nope!"}, {'[', ""}, {']', ""}, {'Q', ""},
  };
  for (const screens::screen_line &l : screens::node_lines) {
    if (l.kind != screens::line::entry && l.kind != screens::line::step) continue;
    const char *value = nullptr;
    for (auto &v : first_run)
      if (v.key == l.key) value = v.value;
    if (!value) {
      ADD_FAILURE() << "no first-run value for key " << l.key;
      continue;
    }
    int row = term::NodeRow(l.key);
    int len = static_cast<int>(std::string(l.label).size());
    int labelcolour = l.kind == screens::line::step ? white : red;
    EXPECT_EQ(s.row(row), Padded(l.key + std::string(l.label) + value, 1)) << "row " << row;
    EXPECT_EQ(s.fg(1, row), green) << "row " << row;
    for (int c = 2; c < 2 + len; c++)
      if (l.label[c - 2] != ' ') { EXPECT_EQ(s.fg(c, row), labelcolour) << "row " << row << " col " << c; }
    for (int c = 2 + len; c < 2 + len + static_cast<int>(std::string(value).size()); c++)
      EXPECT_EQ(s.fg(c, row), white) << "row " << row << " col " << c;
  }
  for (int r = 1; r < term::NodeFooterRow(); r++)
    if (term::NodeBlankRow(r)) { EXPECT_EQ(s.row(r), Blanks(80)) << "row " << r; }
  EXPECT_EQ(s.row(term::NodeFooterRow()), Padded("Editing node: 3", 1));
  for (int c = 1; c <= 15; c++)
    if (c != 8 && c != 14) { EXPECT_EQ(s.fg(c, term::NodeFooterRow()), red) << "col " << c; }
  EXPECT_EQ(s.row(term::NodeTitleRow()), Padded(title, 1));
  for (int c = 1; c <= 26; c++)
    if (title[c - 1] != ' ') { EXPECT_EQ(s.fg(c, term::NodeTitleRow()), grey) << "col " << c; }
  for (int r = 1; r <= 25; r++)
    for (int c = 1; c <= 80; c++) ASSERT_EQ(s.bg(c, r), black) << "col " << c << " row " << r;
  EXPECT_EQ(s.cursor(), std::make_pair(27, term::NodeTitleRow()));
}

TEST(NodeScreen, BbsNameIsTypedInPlaceAndSaved) {
  Session s({"0"});
  Open(s);
  s.send("b");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "]")) << s.screen();
  EXPECT_EQ(s.text(27, term::NodeRow('B'), 35), "[" + [] {
    std::string d;
    for (int k = 0; k < 33; k++) d += "·";
    return d;
  }() + "]");
  EXPECT_EQ(s.fg(27, term::NodeRow('B')), grey);
  EXPECT_EQ(s.fg(28, term::NodeRow('B')), white);
  EXPECT_EQ(s.fg(29, term::NodeRow('B')), 7);
  EXPECT_EQ(s.cursor(), std::make_pair(28, term::NodeRow('B')));
  s.send("Night Owl");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "Night Owl·"));
  EXPECT_EQ(s.fg(28, term::NodeRow('B')), grey);
  Repaint(s, "\r");
  EXPECT_EQ(s.row(term::NodeRow('B')), Padded("B BBS Name                 Night Owl", 1));
  std::string f = term::read_file(s.path("umbr0.dat"));
  ASSERT_EQ(f.size(), sizeof(TCONFIGREC));
  EXPECT_EQ(Str(f, offsetof(TCONFIGREC, BBSNAME)), "Night Owl");
  Repaint(s, "]");
  EXPECT_EQ(s.row(term::NodeFooterRow()), Padded("Editing node: 1", 1));
  EXPECT_EQ(term::read_file(s.path("umbr1.dat")).size(), sizeof(TCONFIGREC));
}

TEST(NodeScreen, NamesAreCutToTheirFieldAndMayBeEmptied) {
  Session s({"0"});
  Open(s);
  std::string fifty;
  for (int k = 0; k < 50; k++) fifty += static_cast<char>('a' + k % 26);
  s.send("a");
  ASSERT_TRUE(s.wait_text(term::NodeRow('A'), "]"));
  Repaint(s, fifty + "\r");
  EXPECT_EQ(Rest(s, 28, term::NodeRow('A')), Padded(fifty.substr(0, 36), 28));
  EXPECT_EQ(Str(term::read_file(s.path("umbr0.dat")), offsetof(TCONFIGREC, SYSOPNAME)), fifty.substr(0, 36));
  for (const char *k : {"A", "B"}) {
    s.send(k);
    ASSERT_TRUE(s.wait_text(term::NodeRow(k[0]), "]"));
    Repaint(s, "\r");
  }
  EXPECT_EQ(Rest(s, 28, term::NodeRow('A')), Blanks(53));
  EXPECT_EQ(Rest(s, 28, term::NodeRow('B')), Blanks(53));
  std::string f = term::read_file(s.path("umbr0.dat"));
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, SYSOPNAME)), 0u);
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, BBSNAME)), 0u);
}

// Backspace takes back the last character echoed: past the field's limit
// that is one the field never kept, so the text stays whole.
TEST(NodeScreen, BackspacePastTheLimitKeepsTheText) {
  const struct {
    std::size_t typed;
    int backspaces;
    std::size_t kept;
  } cases[] = {{37, 1, 36}, {38, 1, 36}, {37, 2, 35}, {36, 1, 35}};
  for (auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.typed) + " typed, " + std::to_string(c.backspaces) + " taken back");
    Session s({"0"});
    Open(s);
    std::string text;
    for (std::size_t k = 0; k < c.typed; k++) text += static_cast<char>('A' + k % 26);
    s.send("A");
    ASSERT_TRUE(s.wait_text(term::NodeRow('A'), "]"));
    Repaint(s, text + std::string(static_cast<std::size_t>(c.backspaces), '\x7f') + "\r");
    EXPECT_EQ(Str(term::read_file(s.path("umbr0.dat")), offsetof(TCONFIGREC, SYSOPNAME)), text.substr(0, c.kept));
    EXPECT_EQ(Rest(s, 28, term::NodeRow('A')), Padded(text.substr(0, c.kept), 28));
  }
}

// A damaged length byte shows the field whole and nothing of what follows it.
TEST(NodeScreen, DamagedLengthBytesStayInTheirField) {
  term::Dir d;
  std::string r = DefaultRec();
  r[offsetof(TCONFIGREC, SYSOPNAME)] = static_cast<char>(200);
  r.replace(64, 36, std::string(36, 'S'));
  r[offsetof(TCONFIGREC, BBSNAME)] = static_cast<char>(255);
  r.replace(23, 40, std::string(40, 'B'));
  term::write_file(d.at("umbr0.dat"), r);
  Session s(term::In(d));
  Open(s);
  EXPECT_EQ(Rest(s, 28, term::NodeRow('A')), Padded(std::string(36, 'S'), 28));
  EXPECT_EQ(Rest(s, 28, term::NodeRow('B')), Padded(std::string(40, 'B'), 28));
}

TEST(NodeScreen, IgnoredKeysDoNothingAtAll) {
  Session s({"3"});
  Open(s);
  std::string before[26];
  for (int r = 1; r <= 25; r++) before[r] = s.row(r);
  std::string file = term::read_file(s.path("umbr3.dat"));
  std::size_t m = s.mark();
  std::string keys;  // letters without a line, in both cases
  for (char c : std::string_view("NPZ"))
    if (!term::NodeHasKey(c)) keys += {c, static_cast<char>(c - 'A' + 'a')};
  ASSERT_FALSE(keys.empty());
  s.send(keys + "05\r\t");
  s.send("\x1b");
  s.send("?");
  s.send("b");  // draws the field without a clear
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "[··")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  EXPECT_EQ(s.since(m).find("\x1b[2J"), std::string::npos);
  for (int r = 1; r <= 25; r++)
    if (r != term::NodeRow('B')) { EXPECT_EQ(s.row(r), before[r]) << "row " << r; }
  EXPECT_EQ(term::read_file(s.path("umbr3.dat")), file);
}

// C, G, H and I repaint and save nothing: a change made to the file meanwhile
// survives them, while F, which saves, overwrites it.
// A change made elsewhere is shown and kept: the repaint keys save nothing,
// and a toggle writes its own field alone.
TEST(NodeScreen, RepaintKeysDoNotSave) {
  Session s({"3"});
  Open(s);
  std::string other = DefaultRec();
  other.replace(offsetof(TCONFIGREC, BBSNAME), 10, "\x09" "Elsewhere");
  term::write_file(s.path("umbr3.dat"), other);
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "B BBS Name                 Elsewhere")) << s.screen();
  for (const char *k : {"C", "G", "H", "I", "c", "i"}) {
    Repaint(s, k);
    EXPECT_EQ(term::read_file(s.path("umbr3.dat")), other) << k;
    EXPECT_EQ(Rest(s, 28, term::NodeRow('B')), Padded("Elsewhere", 28)) << k;
    EXPECT_EQ(s.row(term::NodeTitleRow()), Padded(title, 1));
  }
  Repaint(s, "F");
  other[offsetof(TCONFIGREC, MULTINODE)] = 0;
  EXPECT_EQ(term::read_file(s.path("umbr3.dat")), other);
  EXPECT_EQ(Rest(s, 28, term::NodeRow('B')), Padded("Elsewhere", 28));
}

TEST(NodeScreen, SwitchesToggle) {
  Session s({"3"});
  Open(s);
  const struct {
    const char *key;
    int row;
    std::size_t off;
    const char *first;
    unsigned first_byte;
    const char *second;
    unsigned second_byte;
  } cases[] = {{"f", term::NodeRow('F'), offsetof(TCONFIGREC, MULTINODE), "Nope!", 0, "Yup!", 1},
               {"J", term::NodeRow('J'), offsetof(TCONFIGREC, DAEMON), "Yup!", 1, "Nope!", 0},
               {"m", term::NodeRow('M'), offsetof(TCONFIGREC, SYSOPKEYS), "Yup!", 1, "Nope!", 0}};
  for (auto &c : cases) {
    Repaint(s, c.key);
    EXPECT_EQ(Rest(s, 28, c.row), Padded(c.first, 28)) << c.key;
    EXPECT_EQ(Byte(term::read_file(s.path("umbr3.dat")), c.off), c.first_byte) << c.key;
    Repaint(s, c.key);
    EXPECT_EQ(Rest(s, 28, c.row), Padded(c.second, 28)) << c.key;
    EXPECT_EQ(Byte(term::read_file(s.path("umbr3.dat")), c.off), c.second_byte) << c.key;
  }
}

// A file cut short by another program while the screen is open: a toggle
// saves the record as the screen shows it, with its change, and never the
// defaults that a load would put under a short file.
TEST(NodeScreen, SaveOverAShortFileKeepsTheScreensRecord) {
  term::Dir d;
  std::string rec = DefaultRec();
  rec.replace(offsetof(TCONFIGREC, BBSNAME), 10, "\x09" "Owl's Den");
  rec.replace(offsetof(TCONFIGREC, SYSOPNAME), 5, "\x04" "Zora");
  rec[offsetof(TCONFIGREC, MULTINODE)] = 0;
  term::write_file(d.at("umbr1.dat"), rec);
  term::Options o;
  o.args = {"1"};
  o.dir = d.path;
  Session s(o);
  Open(s);
  ASSERT_TRUE(s.wait_text(term::NodeRow('A'), "Sysop Name               Zora")) << s.screen();
  ASSERT_EQ(truncate(d.at("umbr1.dat").c_str(), 10), 0);
  Repaint(s, "J");
  rec[offsetof(TCONFIGREC, DAEMON)] = static_cast<char>(!rec[offsetof(TCONFIGREC, DAEMON)]);
  EXPECT_EQ(term::read_file(d.at("umbr1.dat")), rec);
  EXPECT_EQ(Rest(s, 28, term::NodeRow('B')), Padded("Owl's Den", 28));
  EXPECT_EQ(Rest(s, 28, term::NodeRow('F')), Padded("Nope!", 28));
}

TEST(NodeScreen, TimeLimitEntries) {
  Session s({"3"});
  Open(s);
  const struct {
    const char *typed;
    unsigned want;
  } cases[] = {{"12", 12},  {" 12", 12},    {"12 ", 0},       {"abc", 0},   {"", 0},    {"77", 77},
               {"-5", 0},   {"$1F", 31},    {"%101", 5},      {"65535", 65535}, {"65536", 0}};
  for (auto &c : cases) {
    s.send("k");
    ASSERT_TRUE(s.wait_text(term::NodeRow('K'), "[·····]")) << c.typed;
    EXPECT_EQ(s.cursor(), std::make_pair(28, term::NodeRow('K')));
    Repaint(s, std::string(c.typed) + "\r");
    EXPECT_EQ(Rest(s, 28, term::NodeRow('K')), Padded(std::to_string(c.want), 28)) << c.typed;
    EXPECT_EQ(Word(term::read_file(s.path("umbr3.dat")), offsetof(TCONFIGREC, TIMEMAX)), c.want) << c.typed;
  }
}

TEST(NodeScreen, DoorTypesOutsideTheListShowNoName) {
  const struct {
    int type;
    const char *path;
  } cases[] = {{0, "/home/bbs/doors/"}, {7, "Not needed"}};
  for (auto &c : cases) {
    term::Dir d;
    std::string r = DefaultRec();
    r[offsetof(TCONFIGREC, DOORTYPE)] = static_cast<char>(c.type);
    term::write_file(d.at("umbr0.dat"), r);
    Session s(term::In(d));
    Open(s);
    EXPECT_EQ(s.row(term::NodeRow('D')), Padded("D Doortype", 1)) << c.type;
    EXPECT_EQ(Rest(s, 28, term::NodeRow('E')), Padded(c.path, 28)) << c.type;
    EXPECT_EQ(s.row(term::NodeRow('F')), Padded("F Multinode?               Yup!", 1)) << c.type;
    EXPECT_EQ(s.row(term::NodeFooterRow()), Padded("Editing node: 0", 1)) << c.type;
    EXPECT_EQ(s.row(term::NodeTitleRow()), Padded(title, 1)) << c.type;
  }
}

TEST(NodeScreen, LocalNodeClearsTheLoginSystem) {
  term::Dir d;
  std::string r = DefaultRec();
  r[offsetof(TCONFIGREC, DOORTYPE)] = 4;
  r[offsetof(TCONFIGREC, WFC)] = 1;
  term::write_file(d.at("umbr0.dat"), r);
  Session s(term::In(d));
  Open(s);
  EXPECT_EQ(Rest(s, 28, term::NodeRow('D')), Padded("Internal login system", 28));
  EXPECT_EQ(Rest(s, 28, term::NodeRow('E')), Padded("Not needed", 28));
  Repaint(s, "l");
  EXPECT_EQ(Rest(s, 28, term::NodeRow('D')), Padded("Local", 28));
  EXPECT_EQ(Rest(s, 28, term::NodeRow('E')), Padded("Not needed", 28));
  std::string f = term::read_file(s.path("umbr0.dat"));
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, DOORTYPE)), 3u);
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, WFC)), 0u);
}

TEST(DoorChooser, PaintsTheFourTypesAndWaitsForOne) {
  Session s({"0"});
  Open(s);
  s.send("d");
  ASSERT_TRUE(s.wait_text(term::DoorRow('4'), "4 Internal login system")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  const char *const want[] = {"Choose a door type...", "", "1 Door.sys", "2 Doorfile.sr",
                              "3 Local / Daemon", "4 Internal login system", ""};
  for (int r = 1; r <= 7; r++) EXPECT_EQ(s.row(r), Padded(want[r - 1], 1)) << "row " << r;
  for (int r = 8; r <= 25; r++) EXPECT_EQ(s.row(r), Blanks(80)) << "row " << r;
  for (int c = 1; c <= 21; c++)
    if (want[0][c - 1] != ' ') { EXPECT_EQ(s.fg(c, 1), red) << "col " << c; }
  for (int r = term::DoorRow('1'); r <= term::DoorRow('4'); r++) {
    EXPECT_EQ(s.fg(1, r), green) << "row " << r;
    EXPECT_EQ(s.fg(3, r), red) << "row " << r;
  }
  EXPECT_EQ(s.bg(40, 12), black);
  EXPECT_EQ(s.cursor(), std::make_pair(1, term::DoorRow('4') + 2));
  // Nothing but a digit from 1 to 4 leaves, and the others show nothing.
  std::size_t m = s.mark();
  s.send("9");
  s.send("x");
  s.send("\x1b");
  s.send("\r5");
  Repaint(s, "4");
  EXPECT_EQ(s.since(m).rfind("\x1b[H\x1b[2J", 0), 0u) << "output before the repaint";
  EXPECT_EQ(s.since(m).find("Choose"), std::string::npos) << "the chooser painted again";
  EXPECT_EQ(Rest(s, 28, term::NodeRow('D')), Padded("Internal login system", 28));
}

TEST(DoorChooser, EachTypeSetsTheLoginSwitchOnlyForFour) {
  Session s({"0"});
  Open(s);
  const struct {
    const char *digit, *name, *path;
    unsigned wfc;
  } cases[] = {{"4", "Internal login system", "Not needed", 1}, {"1", "Door.sys", "/home/bbs/doors/", 0},
               {"4", "Internal login system", "Not needed", 1}, {"4", "Internal login system", "Not needed", 1},
               {"2", "Doorfile.sr", "/home/bbs/doors/", 0},     {"4", "Internal login system", "Not needed", 1},
               {"3", "Local", "Not needed", 0}};
  for (auto &c : cases) {
    s.send("D");
    ASSERT_TRUE(s.wait_text(term::DoorQuestionRow(), "Choose a door type..."));
    Repaint(s, c.digit);
    EXPECT_EQ(Rest(s, 28, term::NodeRow('D')), Padded(c.name, 28)) << c.digit;
    EXPECT_EQ(Rest(s, 28, term::NodeRow('E')), Padded(c.path, 28)) << c.digit;
    std::string f = term::read_file(s.path("umbr0.dat"));
    EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, DOORTYPE)), static_cast<unsigned>(c.digit[0] - '0'));
    EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, WFC)), c.wfc) << c.digit;
  }
}

// The old node is saved before each step (the file changed behind the
// program's back is overwritten) and the new one read.
TEST(NodeSteps, StayWithinZeroTo9999) {
  const struct {
    const char *arg, *key;
    int to;
  } cases[] = {{"0", "[", 0},       {"9999", "]", 9999},    {"5", "[", 4},
               {"0", "]", 1},       {"10005", "]", 10005}, {"10005", "[", 10004},
               {"-5", "[", -5},     {"-5", "]", -4}};
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.arg) + " " + c.key);
    Session s({c.arg});
    Open(s);
    EXPECT_EQ(s.row(term::NodeFooterRow()), Padded(std::string("Editing node: ") + c.arg, 1));
    std::string from = s.path(std::string("umbr") + c.arg + ".dat");
    std::string other = DefaultRec();
    other.replace(offsetof(TCONFIGREC, BBSNAME), 10, "\x09" "Elsewhere");
    term::write_file(from, other);
    Repaint(s, c.key);
    EXPECT_EQ(s.row(term::NodeFooterRow()), Padded("Editing node: " + std::to_string(c.to), 1));
    // The step saves no field of its own: the change made elsewhere stays.
    bool same = std::to_string(c.to) == c.arg;
    EXPECT_EQ(term::read_file(from), other);
    std::string to = term::read_file(s.path("umbr" + std::to_string(c.to) + ".dat"));
    if (same) EXPECT_EQ(to, other);
    else EXPECT_EQ(Str(to, offsetof(TCONFIGREC, BBSNAME)), "Your BBS");  // the defaults over the node shown before
    EXPECT_EQ(Rest(s, 28, term::NodeRow('B')), Padded(same ? "Elsewhere" : "Your BBS", 28));
  }
}

// At a bound the same node is saved and read back: with a file that may not
// be written, what the file holds comes back on the screen.
TEST(NodeSteps, AtTheBoundTheNodeIsReadBack) {
  term::Dir d;
  std::string r = DefaultRec();
  r.replace(offsetof(TCONFIGREC, BBSNAME), 10, "\x09Read Only");
  term::write_file(d.at("umbr0.dat"), r, 0444);
  term::Options o = term::In(d);
  o.unprivileged = true;
  Session s(o);
  Open(s);
  s.send("B");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "]"));
  Repaint(s, "Changed\r");
  EXPECT_EQ(Rest(s, 28, term::NodeRow('B')), Padded("Changed", 28));
  Repaint(s, "[");
  EXPECT_EQ(Rest(s, 28, term::NodeRow('B')), Padded("Read Only", 28));
  EXPECT_EQ(s.row(term::NodeFooterRow()), Padded("Editing node: 0", 1));
  EXPECT_EQ(term::read_file(d.at("umbr0.dat")), r);
}

// A new node takes the login switch and time limit of the node shown before,
// and stays the current node after the editor: the delay goes to its file.
TEST(NodeSteps, ANewNodeKeepsLoginAndTimeAndStaysCurrent) {
  Session s({"0"});
  Open(s);
  s.send("K");
  ASSERT_TRUE(s.wait_text(term::NodeRow('K'), "]"));
  Repaint(s, "77\r");
  s.send("D");
  ASSERT_TRUE(s.wait_text(term::DoorQuestionRow(), "Choose"));
  Repaint(s, "4");
  Repaint(s, "]");
  std::string f = term::read_file(s.path("umbr1.dat"));
  ASSERT_EQ(f.size(), sizeof(TCONFIGREC));
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, DOORTYPE)), 1u);
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, WFC)), 1u);
  EXPECT_EQ(Word(f, offsetof(TCONFIGREC, TIMEMAX)), 77u);
  EXPECT_EQ(Rest(s, 28, term::NodeRow('D')), Padded("Door.sys", 28));
  EXPECT_EQ(Rest(s, 28, term::NodeRow('K')), Padded("77", 28));
  // A change from elsewhere stays: the save on the way out has no field
  // of its own to write.
  term::write_file(s.path("umbr1.dat"), DefaultRec());
  ASSERT_TRUE(s.wait_text(term::NodeRow('K'), "K Time limit :             0 ")) << s.screen();
  s.send("q");
  ASSERT_TRUE(s.wait_text(term::MenuTitleRow(), title)) << s.screen();
  EXPECT_EQ(term::read_file(s.path("umbr1.dat")), DefaultRec());
  EXPECT_EQ(s.row(term::MenuRow('A')).substr(0, 20), "A Node configuration");
  for (int r = term::MenuTitleRow() + 1; r <= 25; r++) EXPECT_EQ(s.row(r), Blanks(80)) << "row " << r;
  s.send("D");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "] ms"));
  s.send("5\r");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "pause? 5 ms"));
  EXPECT_EQ(Word(term::read_file(s.path("umbr1.dat")), offsetof(TCONFIGREC, DELAY)), 5u);
  EXPECT_EQ(Word(term::read_file(s.path("umbr0.dat")), offsetof(TCONFIGREC, DELAY)), 0u);
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(DoorPath, EntriesAreStoredWithAClosingSlash) {
  Session s({"0"});
  Open(s);
  std::string forty = "/" + std::string(38, 'x') + "/";
  const struct {
    std::string typed, stored;
    bool asks;
  } cases[] = {{"", "/", false},
               {"/tmp", "/tmp/", false},
               {"/tmp/", "/tmp/", false},
               {forty.substr(0, 39), forty, true},  // 39 characters get their "/"
               {forty, forty, true}};
  for (auto &c : cases) {
    std::size_t m = s.mark();
    s.send("e");
    ASSERT_TRUE(s.wait_text(term::NodeRow('E'), "[···")) << c.typed;
    EXPECT_EQ(s.cursor(), std::make_pair(28, term::NodeRow('E')));
    if (c.asks) {
      s.send(c.typed + "\r");
      ASSERT_TRUE(s.wait_text(term::NodeRow('E') + 1, "Create directory? [Y/n]? ")) << s.screen();
      Repaint(s, "n");
    } else {
      Repaint(s, c.typed + "\r");
      EXPECT_EQ(s.since(m).find("Create directory?"), std::string::npos) << c.typed;
    }
    EXPECT_EQ(Rest(s, 28, term::NodeRow('E')), Padded(c.stored, 28)) << c.typed;
    EXPECT_EQ(Str(term::read_file(s.path("umbr0.dat")), offsetof(TCONFIGREC, PATH)), c.stored) << c.typed;
  }
  EXPECT_FALSE(term::exists(forty));
}

// A path with no room for its closing "/" is refused: the screen and the
// field are drawn again, nothing is stored, no directory is offered.
// A path that the door-path rule refuses (no room for its "/", or not
// ASCII) rings the bell and opens the field again holding what was typed,
// the cursor at its end; the old path stays until an entry is taken, and a
// corrected one then is.
TEST(DoorPath, RefusedPathKeepsWhatWasTyped) {
  const struct {
    std::string typed, shown;  // as typed, and as row 4 shows its start
    int back;                  // Backspaces that make it acceptable
    std::string fix, stored;
  } cases[] = {
      {"/" + std::string(39, 'y'), "/" + std::string(39, 'y'), 1, "", "/" + std::string(38, 'y') + "/"},
      {"/" + std::string(60, 'z'), "/" + std::string(52, 'z'), 30, "/", "/" + std::string(30, 'z') + "/"},
      {"/umbr-none/caf\xc3\xa9", "/umbr-none/caf\xc3\xa9", 1, "e", "/umbr-none/cafe/"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.typed);
    Session s({"0"});
    Open(s);
    std::string before = term::read_file(s.path("umbr0.dat"));
    auto stamp = term::MTime(s.path("umbr0.dat"));
    s.send("E");
    ASSERT_TRUE(s.wait_text(term::NodeRow('E'), "[···"));
    std::size_t m = s.mark();
    s.send(c.typed + "\r");
    ASSERT_TRUE(s.wait([&] { return s.since(m).find('\a') != std::string::npos; })) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.wait_text(term::NodeRow('E'), "E Door file path          [" + c.shown)) << s.screen();
    int chars = static_cast<int>(c.typed.size()) - (c.typed.find('\xc3') != std::string::npos ? 1 : 0);
    EXPECT_EQ(s.cursor(), std::make_pair(28 + chars <= 80 ? 28 + chars : 28 + chars - 80, 28 + chars <= 80 ? term::NodeRow('E') : term::NodeRow('E') + 1));
    EXPECT_EQ(s.since(m).find("Create directory?"), std::string::npos);
    EXPECT_EQ(term::read_file(s.path("umbr0.dat")), before);
    EXPECT_EQ(term::MTime(s.path("umbr0.dat")), stamp);
    s.send(std::string(static_cast<std::size_t>(c.back), '\x7f') + c.fix + "\r");
    ASSERT_TRUE(s.wait_text(term::NodeRow('E') + 1, "Create directory? [Y/n]?")) << s.screen();
    s.send("n");
    ASSERT_TRUE(NodeUp(s));
    ASSERT_TRUE(s.wait([&] { return Str(term::read_file(s.path("umbr0.dat")), offsetof(TCONFIGREC, PATH)) == c.stored; }));
    EXPECT_FALSE(term::exists(c.stored));
  }
}

TEST(DoorPath, CreateDirectoryAskedAndAnswered) {
  Session s({"0"});
  Open(s);
  ASSERT_LT(s.dir().size(), 24u);
  const struct {
    const char *sub, *answer;
    bool made;
  } cases[] = {{"/enter/a/b", "\r", true}, {"/yes/a/", "y", true}, {"/no/a", "N", false}, {"/esc/a", "\x1b", false}};
  for (auto &c : cases) {
    std::string path = s.dir() + c.sub;
    s.send("E");
    ASSERT_TRUE(s.wait_text(term::NodeRow('E'), "[···"));
    s.send(path + "\r");
    ASSERT_TRUE(s.wait_text(term::NodeRow('E') + 1, "Create directory? [Y/n]? ")) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.text(1, term::NodeRow('E') + 1, 26), "Create directory? [Y/n]?  ");
    EXPECT_EQ(s.fg(1, term::NodeRow('E') + 1), grey);
    EXPECT_EQ(s.cursor(), std::make_pair(26, term::NodeRow('E') + 1));
    Repaint(s, c.answer);
    std::string stored = path.back() == '/' ? path : path + "/";
    EXPECT_EQ(Rest(s, 28, term::NodeRow('E')), Padded(stored, 28)) << c.sub;
    EXPECT_EQ(Str(term::read_file(s.path("umbr0.dat")), offsetof(TCONFIGREC, PATH)), stored) << c.sub;
    EXPECT_EQ(term::exists(path), c.made) << c.sub;
  }
  EXPECT_TRUE(term::exists(s.dir() + "/enter/a"));
  EXPECT_FALSE(term::exists(s.dir() + "/no"));
  EXPECT_FALSE(term::exists(s.dir() + "/esc"));
  // Asked again for a path that exists now? No.
  std::size_t m = s.mark();
  s.send("E");
  ASSERT_TRUE(s.wait_text(term::NodeRow('E'), "[···"));
  Repaint(s, s.dir() + "/enter/a/b\r");
  EXPECT_EQ(s.since(m).find("Create directory?"), std::string::npos);
}

// A relative path is created below the data directory, and the node file
// is still written there afterwards.
TEST(DoorPath, RelativePathStaysInTheDataDirectory) {
  Session s({"0"});
  Open(s);
  s.send("E");
  ASSERT_TRUE(s.wait_text(term::NodeRow('E'), "[···"));
  s.send("doors/node0\r");
  ASSERT_TRUE(s.wait_text(term::NodeRow('E') + 1, "Create directory?"));
  Repaint(s, "Y");
  EXPECT_TRUE(term::exists(s.path("doors/node0")));
  EXPECT_FALSE(term::exists(s.path("doors/node0/umbr0.dat")));
  Repaint(s, "F");
  std::string f = term::read_file(s.path("umbr0.dat"));
  EXPECT_EQ(Str(f, offsetof(TCONFIGREC, PATH)), "doors/node0/");
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, MULTINODE)), 0u);
}

// The question and the walk belong to the path, whatever the door type.
TEST(DoorPath, OpenForLocalNodesToo) {
  Session s({"0"});
  Open(s);
  Repaint(s, "L");
  s.send("E");
  ASSERT_TRUE(s.wait_text(term::NodeRow('E'), "[···"));
  s.send(s.dir() + "/local\r");
  ASSERT_TRUE(s.wait_text(term::NodeRow('E') + 1, "Create directory?"));
  Repaint(s, "\r");
  EXPECT_TRUE(term::exists(s.dir() + "/local"));
  EXPECT_EQ(Rest(s, 28, term::NodeRow('E')), Padded("Not needed", 28));
  EXPECT_EQ(Str(term::read_file(s.path("umbr0.dat")), offsetof(TCONFIGREC, PATH)), s.dir() + "/local/");
}
