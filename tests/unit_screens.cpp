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
  const RECKIND &kind;
  screen_lines lines;
  uint8_t *rec, *marks;
  std::size_t size;
};

std::vector<Screen> Screens() {
  return {
      {"menu", NODEKIND, screens::MENU_LINES, reinterpret_cast<uint8_t *>(&CFG), CFGMARK, sizeof CFG},
      {"node", NODEKIND, screens::NODE_LINES, reinterpret_cast<uint8_t *>(&CFG), CFGMARK, sizeof CFG},
      {"game", GAMEKIND, screens::GAME_LINES, reinterpret_cast<uint8_t *>(&CFG3), CFG3MARK, sizeof CFG3},
      {"maint", MAINTKIND, screens::MAINT_LINES, reinterpret_cast<uint8_t *>(&MAINTCFG), MAINTMARK, sizeof MAINTCFG},
  };
}

// The bytes [off, off + n) set, and no other.
std::string Span(std::size_t size, const std::vector<const FIELD *> &fs) {
  std::string m(size, '\0');
  for (const FIELD *f : fs) m.replace(f->OFF, f->SPAN, f->SPAN, '\1');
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
      const FIELD &f = *screens::value_field(l);
      std::string before = shown(s.kind, l), want;
      std::vector<const FIELD *> marked{&f};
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
          CHOOSEDOOR(3);
          marked = {l.field, l.also};
          want = l.does == act::door_chooser ? "Local" : "";
          break;
        default: ADD_FAILURE() << s.what << " " << l.key << ": a field on a line that edits none"; continue;
      }
      std::string m(reinterpret_cast<const char *>(s.marks), s.size);
      EXPECT_EQ(m, Span(s.size, marked)) << s.what << " " << l.key;
      EXPECT_EQ(shown(s.kind, l), want) << s.what << " " << l.key;
    }
  }
}

// A text is cut to its field, and the bytes past its new length stay.
TEST(Screens, TextIsCutAndLeavesItsTail) {
  const FIELD &f = *screens::field_of(NODEKIND, "bbs-name");
  std::memset(&CFG, 'z', sizeof CFG);
  put_text(NODEKIND, f, std::string(60, 'q'));
  EXPECT_EQ(text_of(NODEKIND, f), std::string(f.SIZE, 'q'));
  put_text(NODEKIND, f, "ab");
  EXPECT_EQ(std::string(CFG.BBSNAME.S, 3), "abq");
  EXPECT_EQ(CFG.BBSNAME.LEN, 2);
}

}  // namespace
