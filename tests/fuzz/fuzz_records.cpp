// Each record loaded from any bytes and shown on its screen. The first byte
// picks the screen (bits 0-1: main menu, node screen, maintenance screen,
// game screen), the terminal (bits 2-3: UTF-8, the Linux console in code page
// 437, ASCII, an ANSI-BBS terminal) and its size (bits 4-7); the rest is the
// record's file (a short one goes through the real load in a scratch
// directory, which brings its bytes in and then sets the defaults). The paint
// stays in the output buffer: it may hold no control but the console's own
// sequences, no byte that an 8-bit terminal takes for a C1 control unless it
// is an ANSI-BBS one, and on a terminal smaller than 80x25 nothing that
// writes past its edge or scrolls it. Every text shows its field's bytes and
// nothing more, with each row in its place of the 80x25 layout. A
// pseudo-terminal stands in for fd 1, so the size can vary and any byte that
// reaches it is caught.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <sanitizer/common_interface_defs.h>

#include "console.h"
#include "current.h"
#include "doortypes.h"
#include "fileio.h"
#include "mudvar.h"
#include "screen.h"
#include "setup.h"

namespace {
char scratch[] = "/tmp/fuzz_records.XXXXXX";
int master = -1;
int home = -1;  // the working directory, kept for libFuzzer's own paths

const struct {
  unsigned short w, h;
} sizes[16] = {{80, 25}, {1, 1},  {2, 2},   {10, 5},  {25, 3},   {26, 10},  {27, 25}, {40, 25},
               {54, 9},  {79, 25}, {80, 24}, {81, 26}, {132, 50}, {255, 255}, {30, 1},  {1, 30}};

void clean_up() {
  for (const char *f : {"umbr0.dat", "maint.dat", "setup.dat"}) unlink((std::string(scratch) + "/" + f).c_str());
  rmdir(scratch);
}

// A finding, with the screen as the console's shadow holds it (bytes below
// 0x20 as ".").
[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "fuzz_records: %s\n", what);
  for (int y = 1; y <= std::max(screen_height(), 25) && y <= 50; y++) {
    std::string row;
    for (int x = 1; x <= std::max(screen_width(), 80) && x <= 132; x++) row += static_cast<char>(cell_at(x, y).ch < 32 ? '.' : cell_at(x, y).ch);
    std::fprintf(stderr, "%2d|%s|\n", y, row.c_str());
  }
  clean_up();
  std::abort();
}

// Where the terminal's cursor is, on a terminal smaller than the layout: a
// character past the right edge or in the bottom right cell, or a line feed
// on the last row, would wrap or scroll it. After a clear the cursor is home.
struct window_check {
  bool on = false;
  int w = 80, h = 25, x = 1, y = 1;
  void move_file(std::string_view params) {
    std::size_t semi = params.find(';');
    y = semi == 0 || params.empty() ? 1 : std::atoi(std::string(params.substr(0, semi)).c_str());
    x = semi == std::string_view::npos ? 1 : std::atoi(std::string(params.substr(semi + 1)).c_str());
    if (on && (x < 1 || y < 1 || x > w || y > h)) fail("cursor placed off the terminal");
  }
  void put_char() {
    if (on && (x > w || (x == w && y == h))) fail("a write wraps or scrolls the terminal");
    x++;
  }
  void line_feed() {
    if (on && y >= h) fail("a line feed scrolls the terminal");
    y++;
  }
};

// ESC [ digits and ";" then m, H or J; CR and LF; printable bytes; above
// 0x7F whole UTF-8 sequences without C1 controls, the terminal's own bytes
// for code page 437 (128 to 159 only on an ANSI-BBS terminal), nothing for
// ASCII.
void check_bytes(std::string_view o, charset cs) {
  window_check t;
  t.on = screen_width() < 80 || screen_height() < 25;
  t.w = screen_width();
  t.h = screen_height();
  for (std::size_t k = 0; k < o.size();) {
    auto b = static_cast<unsigned char>(o[k]);
    if (b == 0x1B) {
      if (++k == o.size() || o[k] != '[') fail("ESC without [");
      std::size_t from = k + 1;
      while (++k < o.size() && ((o[k] >= '0' && o[k] <= '9') || o[k] == ';')) {
      }
      if (k == o.size() || std::string_view("mHJ").find(o[k]) == std::string_view::npos) fail("foreign CSI");
      if (o[k] == 'H') t.move_file(o.substr(from, k - from));
      k++;
      continue;
    }
    if (b == '\r' || b == '\n' || (b >= 0x20 && b < 0x7F)) {
      if (b == '\r') t.x = 1;
      else if (b == '\n') t.line_feed();
      else t.put_char();
      k++;
      continue;
    }
    if (b < 0x80) fail("control byte");
    if (cs == charset::ascii) fail("8-bit byte on an ASCII terminal");
    if (cs == charset::cp437 || cs == charset::bbs) {
      if (cs == charset::cp437 && b < 0xA0) fail("C1 control on an 8-bit terminal");
      t.put_char();
      k++;
      continue;
    }
    std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || k + n > o.size()) fail("bad UTF-8");
    uint32_t cp = b & (0xFFu >> (n + 1));
    for (std::size_t j = 1; j < n; j++) {
      auto c = static_cast<unsigned char>(o[k + j]);
      if ((c & 0xC0) != 0x80) fail("bad UTF-8");
      cp = cp << 6 | (c & 0x3Fu);
    }
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail("bad UTF-8");
    if (cp < 0xA0) fail("C1 control");
    t.put_char();
    k += n;
  }
}

// What a text may show: its own bytes, a damaged length cut to the field.
template <std::size_t cap>
std::string_view own(const short_str<cap> &s) {
  return {s.s, std::min<std::size_t>(s.len, cap)};
}

// The layout: the terminal, at least 80x25.
int fuzz_layout_w() { return std::max(screen_width(), 80); }
int fuzz_layout_h() { return std::max(screen_height(), 25); }

// Row y from column x on: exactly the bytes of text, then blanks to the edge.
void shows(int x, int y, std::string_view text) {
  for (int c = x; c <= fuzz_layout_w(); c++) {
    auto k = static_cast<std::size_t>(c - x);
    auto want = static_cast<uint8_t>(k < text.size() ? text[k] : ' ');
    if (cell_at(c, y).ch != want) fail("a field shows other bytes than its own");
  }
}

// The first column of every row: the screen's letters in their places.
void rows(std::string_view firsts) {
  for (int y = 1; y <= fuzz_layout_h(); y++) {
    auto k = static_cast<std::size_t>(y - 1);
    if (cell_at(1, y).ch != (k < firsts.size() ? firsts[k] : ' ')) fail("a row out of place");
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0 || !mkdtemp(scratch)) fail("no scratch directory");
  std::atexit(clean_up);
  __sanitizer_set_death_callback(clean_up);
  int fd = -1;
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) fd = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (fd < 0 || fcntl(master, F_SETFL, O_NONBLOCK) != 0) fail("no pseudo-terminal");
  dup2(fd, STDOUT_FILENO);
  close(fd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  int screen = data[0] & 3;
  const charset charsets[4] = {charset::utf8, charset::cp437, charset::ascii, charset::bbs};
  const term_kind kinds[4] = {term_kind::other, term_kind::linux_console, term_kind::other, term_kind::bbs};
  charset cs = charsets[data[0] >> 2 & 3];
  static winsize last{};
  winsize ws{};
  ws.ws_col = sizes[data[0] >> 4].w;
  ws.ws_row = sizes[data[0] >> 4].h;
  if ((ws.ws_col != last.ws_col || ws.ws_row != last.ws_row) && ioctl(master, TIOCSWINSZ, &ws) != 0)
    fail("cannot size the terminal");
  last = ws;

  // As at start-up: a zero record, node 0, light grey on black.
  void *rec = screen < 2 ? static_cast<void *>(&CFG) : screen == 2 ? static_cast<void *>(&MAINTCFG) : &CFG3;
  std::size_t n = screen < 2 ? sizeof CFG : screen == 2 ? sizeof MAINTCFG : sizeof CFG3;
  std::memset(rec, 0, n);
  I = 0;
  console_charset = cs;
  console_term = kinds[data[0] >> 2 & 3];
  TEXTCOLOR(7);
  TEXTBACKGROUND(0);
  // A whole record is kept by the load just as read (a longer file's tail
  // is not read); a short one goes through the real load, which brings its
  // bytes in and then sets the defaults. Files cost more than the paint.
  if (size - 1 >= n) {
    std::memcpy(rec, data + 1, n);
  } else {
    if (chdir(scratch) != 0) fail("no scratch directory");
    const char *file = screen < 2 ? "umbr0.dat" : screen == 2 ? "maint.dat" : "setup.dat";
    int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write_all(fd, data + 1, size - 1) != 0) fail("cannot write the record's file");
    close(fd);
    if (screen < 2) LOADCFG();
    else if (screen == 2) LOADMAINT();
    else LOADCFG3();
    if (fchdir(home) != 0) fail("cannot go back");
  }
  switch (screen) {
    case 0: ECRIT3(); break;
    case 1: ECRIT(); break;
    case 2: ECRIT2(); break;
    case 3: paint4(); break;
  }

  check_bytes(out_buf, cs);
  switch (screen) {
    case 0:
      rows("ABGLRD Q U");
      shows(27, 6, CFG.DELAY ? std::to_string(CFG.DELAY) + " ms" : "Nope!");
      break;
    case 1:
      rows("ABDEFJKLM [] Q  EU");
      shows(28, 1, own(CFG.SYSOPNAME));
      shows(28, 2, own(CFG.BBSNAME));
      if (door_path_shown(CFG.DOORTYPE)) shows(28, 4, own(CFG.PATH));
      break;
    case 2: rows("MA  Q"); break;
    case 3: rows("ABCDEFGH Q"); shows(26, 1, own(CFG3.BP).substr(0, static_cast<std::size_t>(fuzz_layout_w() - 25))); break;
  }
  out_buf.clear();
  char junk[256];
  if (read(master, junk, sizeof junk) > 0) fail("output reached the terminal");
  return 0;
}
