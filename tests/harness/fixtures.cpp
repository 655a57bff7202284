/*
 * Helpers that wait for a session's screen to settle, build expected rows and prepare a session's
 * start.
 */
#include "fixtures.h"

namespace term {

bool MenuUp(Session &s) { return s.wait_text(MenuTitleRow(), title); }

std::string Paint(Session &s, std::string_view keys, std::string_view last) {
  // Marked before sending, so output that comes at once still counts.
  std::size_t m = s.mark();
  s.send(keys);
  EXPECT_TRUE(s.wait([&] {
    std::string o = s.since(m);
    // Searching from the latest clear keeps an earlier paint's text from matching.
    std::size_t clr = o.rfind("\x1b[2J");
    return clr != std::string::npos && o.find(last, clr) != std::string::npos;
  })) << s.screen();
  EXPECT_TRUE(s.wait_idle());
  return s.since(m);
}

static std::size_t Cols(std::string_view s) {
  std::size_t n = 0;
  // Skips continuation bytes (10xxxxxx): C3 A9 counts once.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string Pad(std::string s, std::size_t width) {
  std::size_t n = Cols(s);
  // Text already too wide stays uncut; unsigned width - n would wrap.
  return s.append(n < width ? width - n : 0, ' ');
}

Options In(const Dir &d, bool unprivileged) {
  Options o;
  o.args = {"0"};
  o.dir = d.path;
  o.unprivileged = unprivileged;
  return o;
}

void WriteOld(const std::string &path, std::string_view bytes, unsigned mode) {
  write_file(path, bytes, mode);
  // Must follow the write, which renews the time stamp.
  MakeOld(path);
}

}  // namespace term
