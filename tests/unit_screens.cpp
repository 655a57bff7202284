// The screens' lines: an edit through a line stores its field and marks
// exactly that field's bytes, and the line then shows the new value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "current.h"
#include "lines.h"
#include "screen_rows.h"
#include "setup.h"

namespace {

using screens::act;

struct Screen {
  const char *what;
  const rec_kind &kind;
  screen_lines lines;
  uint8_t *rec, *marks;
  std::size_t size;
};

std::vector<Screen> Screens() {
  return {
      {"menu", node_kind, screens::menu_lines, reinterpret_cast<uint8_t *>(&CFG), cfg_mark, sizeof CFG},
      {"node", node_kind, screens::node_lines, reinterpret_cast<uint8_t *>(&CFG), cfg_mark, sizeof CFG},
      {"game", game_kind, screens::game_lines, reinterpret_cast<uint8_t *>(&CFG3), cfg3_mark, sizeof CFG3},
      {"maint", maint_kind, screens::maint_lines, reinterpret_cast<uint8_t *>(&MAINTCFG), maint_mark, sizeof MAINTCFG},
  };
}

// The bytes [off, off + n) set, and no other.
std::string Span(std::size_t size, const std::vector<const field_def *> &fs) {
  std::string m(size, '\0');
  for (const field_def *f : fs) m.replace(f->off, f->span, f->span, '\1');
  return m;
}

// Every editing line of every screen, edited as its key would: its marks
// are its fields' bytes, and what it shows follows.
TEST(Screens, AnEditMarksItsFieldsAndShows) {
  for (const Screen &s : Screens()) {
    for (const screen_line &l : s.lines) {
      if (!l.field) continue;
      std::memset(s.rec, 0, s.size);
      std::memset(s.marks, 0, s.size);
      CFG.DOORTYPE = 1;  // a door type that shows its path
      const field_def &f = *screens::value_field(l);
      std::string before = value_text(s.kind, l), want;
      std::vector<const field_def *> marked{&f};
      switch (l.does) {
        case act::toggle: put_number(s.kind, f, 1); want = before == "Nope!" ? "Yup!" : "True"; break;
        case act::number_entry:
          put_number(s.kind, f, 42);
          want = l.how == screens::show::seconds ? "42 s" : l.how == screens::show::delay ? "42 ms" : "42";
          break;
        case act::text_entry:
        case act::path_entry:
          put_text(s.kind, f, "abc/");
          want = "abc/";
          break;
        case act::door_chooser:
        case act::local_node:
          choose_door(3);
          marked = {l.field, l.also};
          want = l.does == act::door_chooser ? "Local" : "";
          break;
        default: ADD_FAILURE() << s.what << " " << l.key << ": a field on a line that edits none"; continue;
      }
      std::string m(reinterpret_cast<const char *>(s.marks), s.size);
      EXPECT_EQ(m, Span(s.size, marked)) << s.what << " " << l.key;
      EXPECT_EQ(value_text(s.kind, l), want) << s.what << " " << l.key;
    }
  }
}

// A text is cut to its field, and the bytes past its new length stay.
TEST(Screens, TextIsCutAndLeavesItsTail) {
  const field_def &f = *screens::field_of(node_kind, "bbs-name");
  std::memset(&CFG, 'z', sizeof CFG);
  put_text(node_kind, f, std::string(60, 'q'));
  EXPECT_EQ(text_of(node_kind, f), std::string(f.size, 'q'));
  put_text(node_kind, f, "ab");
  EXPECT_EQ(std::string(CFG.BBSNAME.s, 3), "abq");
  EXPECT_EQ(CFG.BBSNAME.len, 2);
}

}  // namespace
