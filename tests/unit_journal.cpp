// The journal's writer on its own, in a directory of its own: the change
// numbers and their counter, the rotation to journal.1, the append after a
// torn end, and the encodings of names and bytes that a reader parses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "journal.h"

namespace {

// A fresh directory, the current one while the test runs.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/unit_journal.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(getcwd(back_, sizeof back_) != nullptr, true);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(back_), 0);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::string dir_;
  char back_[4096] = {};
};

std::string Read(const char *name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string &name, const std::string &bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// A line as the writer begins it, enough for the counter's rebuild.
std::string Line(long change) { return "{\"change\":" + std::to_string(change) + ",\"kind\":\"field\"}\n"; }

// The number that a fresh program takes next.
long Take() {
  journal j{.program = "umbrctl"};
  EXPECT_EQ(journal_take(j), 0) << j.err;
  return j.change;
}

// A name's bytes from the string that a JSON parser made of json_name's
// output: each code point one byte.
std::string Bytes(const std::string &utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); i++) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      EXPECT_TRUE(c == 0xc2 || c == 0xc3) << "a code point above 255";
      EXPECT_LT(i + 1, utf8.size());
      out += static_cast<char>(((c & 0x1f) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3f));
    }
  }
  return out;
}

}  // namespace

using JournalTest = InTempDir;

// A counter that is missing, empty or garbled is rebuilt from the highest
// number anywhere: the journal, journal.1 and the reset folders' names; a
// sound one is taken as it stands.
TEST_F(JournalTest, CounterRebuiltWhenMissingOrGarbled) {
  const struct {
    const char *what;
    const char *counter;  // nullptr: no counter
    std::string journal, older;
    long folder;  // a reset-N folder; 0: none
    long next;
  } cases[] = {
      {"nothing yet", nullptr, "", "", 0, 1},
      {"missing", nullptr, Line(3) + Line(9) + Line(5), "", 0, 10},
      {"empty", "", Line(4), Line(12), 0, 13},
      {"garbled", "x7\n", Line(4), Line(2), 0, 5},
      {"no newline", "30", Line(4), "", 0, 5},
      {"zero", "0\n", Line(6), "", 0, 7},
      {"a reset folder highest", nullptr, Line(4), Line(3), 20, 21},
      {"a torn last line", nullptr, Line(4) + "{\"change\":8,\"ki", "", 0, 9},
      {"sound", "41\n", Line(50), "", 0, 42},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(journal_dir);
    ASSERT_EQ(mkdir(journal_dir, 0775), 0);
    if (c.counter) Write(journal_counter, c.counter);
    if (!c.journal.empty()) Write(journal_file, c.journal);
    if (!c.older.empty()) Write(journal_older, c.older);
    if (c.folder) {
      std::string folder = journal_dir;
      ASSERT_EQ(mkdir(folder.append("/reset-").append(std::to_string(c.folder)).c_str(), 0770), 0);
    }
    EXPECT_EQ(Take(), c.next);
    EXPECT_EQ(Read(journal_counter), std::to_string(c.next) + "\n");
  }
}

// One number a change, taken once however often asked; the next change and
// the next program take higher ones. The folder is made on the first take.
TEST_F(JournalTest, NumbersIncrease) {
  journal j{.program = "umbrsetup"};
  ASSERT_EQ(journal_take(j), 0);
  long first = j.change;
  EXPECT_GE(first, 1);
  ASSERT_EQ(journal_take(j), 0);
  EXPECT_EQ(j.change, first);
  struct stat st;
  ASSERT_EQ(lstat(journal_dir, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  long last = first;
  for (int i = 0; i < 5; i++) {
    journal_next(j);
    ASSERT_EQ(journal_take(j), 0);
    EXPECT_GT(j.change, last);
    last = j.change;
    long other = Take();
    EXPECT_GT(other, last);
    last = other;
  }
}

// Past journal_max the journal becomes journal.1 (an older one replaced)
// when a change takes its number, never on an append: one change's lines
// always stay in one file.
TEST_F(JournalTest, RotatesOnlyWhenANumberIsTaken) {
  journal j{.program = "umbrctl"};
  ASSERT_EQ(journal_take(j), 0);
  Write(journal_older, "older\n");
  std::string big(static_cast<std::size_t>(journal_max), 'x');
  big.back() = '\n';
  Write(journal_file, big);
  journal_next(j);
  ASSERT_EQ(journal_take(j), 0);  // at the limit, not past it
  EXPECT_EQ(Read(journal_older), "older\n");
  ASSERT_EQ(journal_append(j, Line(j.change), "umbr1.dat"), 0);
  ASSERT_EQ(journal_append(j, Line(j.change), "umbr2.dat"), 0);  // past it now, still one file
  std::string grown = big + Line(j.change) + Line(j.change);
  EXPECT_EQ(Read(journal_file), grown);
  EXPECT_EQ(Read(journal_older), "older\n");
  journal_next(j);
  ASSERT_EQ(journal_take(j), 0);
  EXPECT_EQ(Read(journal_older), grown);
  EXPECT_FALSE(std::filesystem::exists(journal_file));
  ASSERT_EQ(journal_append(j, Line(j.change), "umbr1.dat"), 0);
  EXPECT_EQ(Read(journal_file), Line(j.change));
}

// The lines go after whatever the journal holds, on a line of their own:
// a journal ending torn (a program killed mid-append) gets a newline first,
// and only then.
TEST_F(JournalTest, AppendStartsOnANewLine) {
  const struct {
    const char *was, *then;
  } cases[] = {
      {"", ""},
      {"{\"change\":1}\n", "{\"change\":1}\n"},
      {"{\"change\":1}\n{\"cha", "{\"change\":1}\n{\"cha\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.was);
    std::filesystem::remove_all(journal_dir);
    journal j{.program = "umbrctl"};
    ASSERT_EQ(journal_take(j), 0);
    if (*c.was) Write(journal_file, c.was);
    std::string lines = Line(j.change) + Line(j.change);
    ASSERT_EQ(journal_append(j, lines, "umbr1.dat"), 0);
    EXPECT_EQ(Read(journal_file), c.then + lines);
  }
}

// Off, the journal takes no number and writes nothing; a change whose
// number could not be taken has its lines refused and names what went
// unrecorded, each once.
TEST_F(JournalTest, NothingWrittenOffOrWithoutANumber) {
  journal off{.program = "umbrctl", .off = true};
  EXPECT_EQ(journal_take(off), 0);
  EXPECT_EQ(journal_append(off, Line(1), "umbr1.dat"), 0);
  EXPECT_FALSE(std::filesystem::exists(journal_dir));

  Write(journal_dir, "a file where the folder goes");
  journal j{.program = "umbrctl"};
  EXPECT_EQ(journal_take(j), -1);
  EXPECT_NE(j.err, 0);
  for (const char *what : {"umbr1.dat", "umbr2.dat", "umbr1.dat"}) EXPECT_EQ(journal_append(j, Line(1), what), -1);
  EXPECT_EQ(j.unrecorded, (std::vector<std::string>{"umbr1.dat", "umbr2.dat"}));
  EXPECT_EQ(Read(journal_dir), "a file where the folder goes");
}

// Any name, every byte value included, survives a JSON parser: each byte
// is its code point, and the text written is plain ASCII.
TEST(JournalNames, AnyBytesRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; b++) all += static_cast<char>(b);
  std::srand(35);
  std::vector<std::string> names = {"", "umbr1.dat", "a\"b\\c/d", all, std::string("\0\0", 2), "\xc3\xa9t\xe9"};
  for (int k = 0; k < 50; k++) {
    std::string s;
    for (int i = std::rand() % 40; i > 0; i--) s += static_cast<char>(std::rand() % 256);
    names.push_back(s);
  }
  for (const std::string &name : names) {
    std::string text = json_name(name);
    for (char c : text) EXPECT_TRUE(c >= 32 && c < 127) << text;
    EXPECT_EQ(Bytes(nlohmann::json::parse(text).get<std::string>()), name) << text;
  }
}

// A field's line parses whole, its file's name and both spans as written.
TEST(JournalNames, FieldLineParses) {
  journal j{.program = "umbrsetup", .command = "node \x01", .change = 12, .time = "2026-12-18T08:30:00.123Z"};
  uint8_t old[8] = {1, 2, 3, 4, 5, 6, 7, 8}, now[8] = {1, 2, 0xff, 0, 5, 6, 7, 8};
  field_def f{.name = "door-path", .kind = {}, .off = 2, .size = 2, .span = 2};
  std::string line = journal_field(j, "umbr\n1.dat", f, old, now);
  ASSERT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  auto l = nlohmann::json::parse(line);
  EXPECT_EQ(l["change"], 12);
  EXPECT_EQ(l["command"], "node \x01");
  EXPECT_EQ(l["file"], "umbr\n1.dat");
  EXPECT_EQ(l["field"], "door-path");
  EXPECT_EQ(l["at"], 2);
  EXPECT_EQ(l["old"], "0304");
  EXPECT_EQ(l["new"], "ff00");
}

TEST(JournalHex, RoundTripAndRefusals) {
  std::vector<uint8_t> all;
  for (int b = 0; b < 256; b++) all.push_back(static_cast<uint8_t>(b));
  std::string hex = to_hex(all.data(), all.size());
  EXPECT_EQ(hex.substr(0, 8), "00010203");
  EXPECT_EQ(hex.substr(hex.size() - 4), "feff");
  std::vector<uint8_t> back = {9};
  ASSERT_TRUE(from_hex(hex, back));
  EXPECT_EQ(back, all);
  ASSERT_TRUE(from_hex("", back));
  EXPECT_TRUE(back.empty());
  for (const char *bad : {"0", "abc", "0g", "g0", " 1", "+1", "1 ", "0x"}) {
    std::vector<uint8_t> out;
    EXPECT_FALSE(from_hex(bad, out)) << bad;
  }
}
