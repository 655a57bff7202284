// The game settings screen through a real terminal: the formula, the stat
// bar and the six recovery intervals, each edited in place and saved.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"

using term::DefaultSetup;
using term::MenuUp;
using term::MTime;
using term::long_ago;
using term::Pad;
using term::Session;
using term::WriteOld;

namespace {

// Drives the settings screen as a user would and checks three things after an edit: the painted
// rows, the colours and cursor, and the raw bytes of setup.dat. A Game starts the program in a
// directory of its own and opens the screen; a test then sends keys, waits for the text that
// proves the program has caught up, and only then reads the screen and the file. The file offsets
// used here are 0 for the formula's length, 1 to 255 for its text, 256 for the stat bar and 257 to
// 262 for the intervals of C to H. A wait has to precede a check, since the program paints and
// saves in its own process.
const int green = 2, red = 4, grey = 8, white = 15;
const char range_help[] = "from 0 to 255. 0 to disable recovery";

bool EditorUp(Session &s) { return s.wait_text(term::GameRow('Q'), "Q Quit   "); }

std::string SetupDat(Session &s) { return term::read_file(s.path("setup.dat")); }
// The cast keeps high bytes positive: a stored 255 would otherwise come out as -1 where char is
// signed. A file too short for the offset throws instead of reading past the end.
unsigned At(const std::string &b, std::size_t k) { return static_cast<unsigned char>(b.at(k)); }

// The rows from B to Q of the default screen.
const std::vector<std::string> below = {
    "B Stat Bar               Nope!", "C Normal Mana recovery   10 s", "D mp recovery at temple  5 s",
    "E Same alignement temple 7 s",   "F Different aln temple   15 s", "G MP rec at real temple  2 s",
    "H Hit Points recovery    9 s",   "",                              "Q Quit   "};

// Indexes below by distance from row B, so the empty entry stands for the gap between H and Q. The
// rows after Q must be blank as well, which catches help lines left behind by an edit.
void ExpectBelowInPlace(Session &s) {
  for (int r = term::GameRow('B'); r <= term::GameRow('Q'); r++) EXPECT_EQ(s.row(r), Pad(below[static_cast<std::size_t>(r - term::GameRow('B'))])) << "row " << r;
  for (int r = term::GameRow('Q') + 1; r <= 25; r++) EXPECT_EQ(s.row(r), Pad("")) << "row " << r;
}

// Starts the editor on the setup.dat given, or on a fresh one.
struct Game {
  term::Dir d;
  std::unique_ptr<Session> s;
  // With an empty setup no file is written, so the program has to create its own. The checks are
  // EXPECT because the ASSERT macros return from the function, which a constructor does not allow.
  explicit Game(const std::string &setup = {}) {
    if (!setup.empty()) WriteOld(d.at("setup.dat"), setup);
    term::Options o;
    o.dir = d.path;
    o.args = {"3"};
    s = std::make_unique<Session>(o);
    EXPECT_TRUE(MenuUp(*s)) << s->screen();
    s->send("G");
    EXPECT_TRUE(EditorUp(*s)) << s->screen();
    EXPECT_TRUE(s->wait_idle());
  }
  // Ends the session while the directory it runs in still exists.
  ~Game() { s.reset(); }
};

// Types a line into the field of a number setting and waits for the screen
// painted after it.
void Number(Session &s, char key, const std::string &line) {
  s.send(std::string(1, key));
  ASSERT_TRUE(s.wait_text(25, range_help)) << s.screen();
  s.send(line + "\r");
  ASSERT_TRUE(s.wait([&] { return s.row(25) == Pad(""); })) << s.screen();
  ASSERT_TRUE(s.wait_idle());
}

}  // namespace

TEST(GameConfig, PaintsTheDefaults) {
  Game g;
  Session &s = *g.s;
  EXPECT_EQ(SetupDat(s), DefaultSetup());
  EXPECT_EQ(s.row(term::GameRow('A')), Pad("A Build Points formula   L:7"));
  ExpectBelowInPlace(s);
  for (int r = term::GameRow('A'); r <= term::GameRow('Q'); r++) {
    // The gap before Q has no text whose colour could be checked.
    if (r == term::GameRow('H') + 1) continue;
    EXPECT_EQ(s.fg(1, r), green) << "row " << r;
    EXPECT_EQ(s.fg(3, r), red) << "row " << r;
    // Values start in column 26, after 25 columns of key and label; Q has none.
    if (r < term::GameRow('Q')) {
      EXPECT_EQ(s.fg(26, r), white) << "row " << r;
    }
  }
  EXPECT_EQ(s.cursor(), std::make_pair(1, term::GameRow('Q') + 1));
  EXPECT_EQ(s.pen_fg(), red);
}

// A refused number rings the bell, so that the sysop knows it was not
// taken, and draws the field again; a number in range rings nothing.
TEST(GameConfig, RefusedNumberDrawsTheFieldAgain) {
  Game g;
  Session &s = *g.s;
  s.send("C");
  ASSERT_TRUE(s.wait_text(25, range_help)) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  EXPECT_EQ(s.row(24), Pad("Normal Mana recovery. Number of seconds before a user gain one mp"));
  EXPECT_EQ(s.row(25), Pad(range_help));
  EXPECT_EQ(s.fg(1, 24), red);
  EXPECT_EQ(s.fg(1, 25), red);
  EXPECT_EQ(s.text(1, term::GameRow('C'), 30), "C Normal Mana recovery   [···]");
  EXPECT_EQ(s.fg(26, term::GameRow('C')), grey);
  EXPECT_EQ(s.fg(27, term::GameRow('C')), white);
  EXPECT_EQ(s.cursor(), std::make_pair(27, term::GameRow('C')));
  // 256 is the first number out of range; 255, the last one in range, is accepted further down.
  for (const char *refused : {"300", "256"}) {
    s.send(refused);
    // Seeing the digits first matters: the wait for the dotted field below could otherwise match
    // the field as it was before the number was typed.
    ASSERT_TRUE(s.wait_text(term::GameRow('C'), std::string("[") + refused + "]")) << s.screen();
    // Marked after the echo and before Enter, so a bell found later belongs to the refusal.
    std::size_t mark = s.mark();
    s.send("\r");
    ASSERT_TRUE(s.wait_text(term::GameRow('C'), "recovery   [···]")) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    EXPECT_NE(s.since(mark).find('\a'), std::string::npos) << "no bell for " << refused;
    EXPECT_EQ(s.cursor(), std::make_pair(27, term::GameRow('C')));
    EXPECT_EQ(s.row(24), Pad("Normal Mana recovery. Number of seconds before a user gain one mp"));
    EXPECT_EQ(s.row(25), Pad(range_help));
    EXPECT_EQ(SetupDat(s), DefaultSetup()) << "saved a refused " << refused;
  }
  std::size_t mark = s.mark();
  s.send("30\r");
  ASSERT_TRUE(s.wait_text(term::GameRow('C'), "C Normal Mana recovery   30 s")) << s.screen();
  EXPECT_EQ(s.since(mark).find('\a'), std::string::npos);
  // Byte 257 is the interval of C, and 30 is 0x1E.
  EXPECT_EQ(At(SetupDat(s), 257), 0x1Eu);
  EXPECT_EQ(s.row(24), Pad(""));
  EXPECT_EQ(s.row(25), Pad(""));
  Number(s, 'C', "255");
  EXPECT_EQ(s.text(1, term::GameRow('C'), 30), "C Normal Mana recovery   255 s");
  EXPECT_EQ(At(SetupDat(s), 257), 255u);
}

// Every key edits its own byte on its own row, under its own help line.
TEST(GameConfig, EachKeyEditsItsSetting) {
  Game g;
  Session &s = *g.s;
  const struct {
    char key;
    const char *help;
  } keys[] = {{'c', "Normal Mana recovery. Number of seconds before a user gain one mp"},
              {'D', "Mana recovery in worshipped god place (circle,temple,...) in seconds"},
              {'e', "Mana recovery when in the place of a god of the same alignement"},
              {'F', "Mana recovery in a place for a god of opposite alignement"},
              {'g', "Mana recovery when user is in a place for his real god."},
              {'H', "Normal Hitpoints recovery. Number of seconds before a user gain one hp"}};
  // Carries each edit over to the next round, so comparing the whole file also shows that earlier
  // settings were kept and no other byte moved.
  std::string want = DefaultSetup();
  for (int k = 0; k < 6; k++) {
    int row = term::GameRow(static_cast<char>(std::toupper(keys[k].key)));
    s.send(std::string(1, keys[k].key));
    ASSERT_TRUE(s.wait_text(25, range_help)) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.row(24), Pad(keys[k].help)) << keys[k].key;
    EXPECT_EQ(s.text(26, row, 5), "[···]") << keys[k].key;
    EXPECT_EQ(s.cursor(), std::make_pair(27, row)) << keys[k].key;
    // A different number for each key, 100 for C up to 105 for H, so a value saved at a
    // neighbour's offset cannot pass.
    std::string v = std::to_string(100 + k);
    s.send(v + "\r");
    ASSERT_TRUE(s.wait([&] { return s.row(25) == Pad(""); })) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    // The sixth column must be blank: "100 s" covers the five columns of the field, and nothing
    // may follow it.
    EXPECT_EQ(s.text(26, row, 6), v + " s ") << keys[k].key;
    want[static_cast<std::size_t>(257 + k)] = static_cast<char>(100 + k);
    EXPECT_EQ(SetupDat(s), want) << keys[k].key;
  }
}

TEST(GameConfig, NumberEntryForms) {
  Game g;
  Session &s = *g.s;
  // Text that is no number is taken as 0, not refused like 256: "-3", "4.5" and "42 " with its
  // trailing blank all give 0, while leading blanks are skipped. "$" starts a hexadecimal number
  // and "%" a binary one, so "%101" is 5. "0042" gives 42 and not 4, so the three dots of the
  // field do not limit what can be typed.
  const struct {
    const char *line;
    unsigned value;
  } cases[] = {{"", 0},      {"42 ", 0},   {"  42", 42},  {"-3", 0},    {"+42", 42},   {"4.5", 0},
               {"0042", 42}, {"$FF", 255}, {"%101", 5},   {"abc", 0},   {"$ff", 255},  {"\t7", 7}};
  for (const auto &c : cases) {
    Number(s, 'H', c.line);
    EXPECT_EQ(s.row(term::GameRow('H')), Pad("H Hit Points recovery    " + std::to_string(c.value) + " s")) << "'" << c.line << "'";
    EXPECT_EQ(At(SetupDat(s), 262), c.value) << "'" << c.line << "'";
  }
}

TEST(GameConfig, FormulaIsStoredAsTyped) {
  Game g;
  Session &s = *g.s;
  s.send("a");
  ASSERT_TRUE(s.wait_text(25, "To multiply, write: 'cL' or 'Lc' where c is a constant")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  EXPECT_EQ(s.row(22), Pad("Form: First number : second number"));
  EXPECT_EQ(s.row(23), Pad("Variables: L = user level"));
  EXPECT_EQ(s.row(24), Pad("The first number is divided by the second one"));
  for (int r = 22; r <= 25; r++) EXPECT_EQ(s.fg(1, r), red) << "row " << r;
  std::string field = "[";
  for (int k = 0; k < 40; k++) field += "·";
  // Two brackets and 40 dots make 42 columns, from 26 to 67.
  EXPECT_EQ(s.text(26, term::GameRow('A'), 42), field + "]");
  EXPECT_EQ(s.cursor(), std::make_pair(27, term::GameRow('A')));
  s.send("2L:9\r");
  ASSERT_TRUE(s.wait([&] { return s.row(term::GameRow('A')) == Pad("A Build Points formula   2L:9"); })) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  ExpectBelowInPlace(s);
  // The literal is split because "\x042" would be read as one hex escape. The length byte 4 comes
  // first, then the four characters.
  EXPECT_EQ(SetupDat(s).substr(0, 5), "\x04" "2L:9");
  // An empty line is a formula too.
  s.send("A");
  ASSERT_TRUE(s.wait_text(22, "Form:")) << s.screen();
  s.send("\r");
  ASSERT_TRUE(s.wait([&] { return s.row(term::GameRow('A')) == Pad("A Build Points formula"); })) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  // A length of 0 is what makes the formula empty; the text bytes behind it are not checked.
  EXPECT_EQ(At(SetupDat(s), 0), 0u);
  ExpectBelowInPlace(s);
}

// A formula longer than row 1 is cut at the edge; the rows below stay put,
// also when it fills the row exactly.
TEST(GameConfig, LongFormulaIsCutAtTheEdge) {
  Game g;
  Session &s = *g.s;
  // With 25 columns of label, 55 characters fill the 80 columns: 54 leaves one free, 55 fits
  // exactly and 56 is the first to be cut. 255 is the most a length byte can hold, and 300 goes
  // beyond it.
  for (std::size_t len : {54u, 55u, 56u, 200u, 255u, 300u}) {
    std::string f;
    // Runs through the alphabet, so a lost or shifted character shows up in the comparison.
    for (std::size_t k = 0; k < len; k++) f += static_cast<char>('A' + k % 26);
    s.send("A");
    ASSERT_TRUE(s.wait_text(22, "Form:")) << s.screen();
    s.send(f + "\r");
    std::string shown = Pad("A Build Points formula   " + f.substr(0, 55));
    // From 56 on the expected row is the same for each length, so the row alone would not tell one
    // edit from the next; the cleared help line shows that this one is over.
    ASSERT_TRUE(s.wait([&] { return s.row(term::GameRow('A')) == shown && s.row(22) == Pad(""); })) << len << "\n" << s.screen();
    ASSERT_TRUE(s.wait_idle());
    ExpectBelowInPlace(s);
    std::string b = SetupDat(s);
    // The screen cuts at 55 characters but the file keeps up to 255: for 200 typed, 200 are
    // stored; for 300, the first 255.
    std::size_t stored = len < 255 ? len : 255;
    EXPECT_EQ(At(b, 0), stored) << len;
    EXPECT_EQ(b.substr(1, stored), f.substr(0, stored)) << len;
  }
}

// Whatever the file holds in BP is shown as glyphs, cut at the edge.
TEST(GameConfig, DamagedFormulaStaysOnRowOne) {
  std::string setup = DefaultSetup();
  // The length byte claims 255 characters, far more than the row can show.
  setup[0] = static_cast<char>(0xFF);
  // Ten bytes replace ten, so the offsets after them stay the same. Carriage return, line feed,
  // escape and backspace must appear as ♪, ◙, ← and ◘ instead of moving the cursor or clearing the
  // screen.
  setup.replace(1, 10, "L:7\r\n\x1b[2J\b");
  Game g(setup);
  Session &s = *g.s;
  EXPECT_EQ(s.row(term::GameRow('A')), Pad("A Build Points formula   L:7♪◙←[2J◘"));
  ExpectBelowInPlace(s);
  s.send("B");
  ASSERT_TRUE(s.wait_text(term::GameRow('B'), "Yup!")) << s.screen();
  EXPECT_EQ(s.row(term::GameRow('A')), Pad("A Build Points formula   L:7♪◙←[2J◘"));
  // Saving the stat bar must leave the damaged formula bytes as they were; only byte 256 differs.
  setup[256] = 1;
  EXPECT_EQ(SetupDat(s), setup);
}

// B toggles between 0 and 1 and saves each time; every other byte of a
// longer file comes back as it was.
TEST(GameConfig, StatBarToggles) {
  // 7 stands for any value other than 0 and 1: it shows as on, toggles to 0 and then comes back as
  // 1, not as 7.
  for (int start : {0, 1, 7}) {
    std::string setup = DefaultSetup();
    // Fills the bytes after the last interval with their offset modulo 256, so 263 holds 7; bytes
    // lost or moved by a save would then differ.
    for (std::size_t k = 263; k < 356; k++) setup[k] = static_cast<char>(k);
    setup += std::string(44, '\x5a');
    setup[256] = static_cast<char>(start);
    Game g(setup);
    Session &s = *g.s;
    const char *on = start ? "Yup!" : "Nope!", *off = start ? "Nope!" : "Yup!";
    // "Yup!" is padded to the five columns of "Nope!", so a leftover character after it would
    // fail.
    EXPECT_EQ(s.text(26, term::GameRow('B'), 5), std::string(on).append(5 - std::string(on).size(), ' '));
    s.send("b");
    ASSERT_TRUE(s.wait_text(term::GameRow('B'), std::string("Stat Bar               ") + off)) << s.screen();
    setup[256] = start ? 0 : 1;
    EXPECT_EQ(SetupDat(s), setup) << start;
    s.send("B");
    ASSERT_TRUE(s.wait_text(term::GameRow('B'), std::string("Stat Bar               ") + on)) << s.screen();
    setup[256] = start ? 1 : 0;
    EXPECT_EQ(SetupDat(s), setup) << start;
  }
}

TEST(GameConfig, OtherKeysNeitherChangeNorRepaint) {
  Game g;
  Session &s = *g.s;
  std::size_t m = s.mark();
  // The arrow key's sequence contains an A and both sequences start with Escape, so taking them
  // apart would open the formula or leave the screen. The B at the end is the one key that acts,
  // and its paint shows that the keys before it have been read.
  s.send(std::string("1IZ\r \x1b[A\x1bOP") + "B");
  ASSERT_TRUE(s.wait_text(term::GameRow('B'), "Yup!")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  std::string out = s.since(m);
  std::size_t first = out.find("\x1b[2J");
  ASSERT_NE(first, std::string::npos);
  // The clear found first must be the one painted for B; a second would mean that an ignored key
  // had repainted.
  EXPECT_EQ(out.find("\x1b[2J", first + 1), std::string::npos) << "painted more than once";
  EXPECT_EQ(s.row(term::GameRow('A')), Pad("A Build Points formula   L:7"));
  // Starts at C because row B now reads "Yup!" and no longer matches the defaults.
  for (int r = term::GameRow('C'); r <= 25; r++) EXPECT_EQ(s.row(r), Pad(r <= term::GameRow('Q') ? below[static_cast<std::size_t>(r - term::GameRow('B'))] : "")) << r;
  std::string want = DefaultSetup();
  want[256] = 1;
  EXPECT_EQ(SetupDat(s), want);
}

// Escape leaves as Q does, and leaving writes nothing.
TEST(GameConfig, QAndEscapeLeaveWithoutWriting) {
  for (const char *key : {"\x1b", "q", "Q"}) {
    // The setup is passed in, although it equals the defaults, so that WriteOld creates the file
    // and its old time can be compared after leaving.
    Game g(DefaultSetup());
    Session &s = *g.s;
    s.send(key);
    ASSERT_TRUE(MenuUp(*g.s)) << s.screen();
    EXPECT_EQ(s.text(1, term::MenuRow('G'), 20), "G Game configuration");
    EXPECT_EQ(MTime(g.d.at("setup.dat")), long_ago);
    // The same key that left the editor now ends the program from the main menu, with status 0.
    s.send("Q");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}
