// Key decoding: bytes in, one key out. Escape sequences of special keys are
// swallowed whole; UTF-8 characters become their code page 437 byte.
//
// How a key that sends several bytes is told from keys typed by hand:
// - An Escape with the next byte right behind it (alt_wait, less than any
//   hand can type) was sent in one go. On a terminal that is an Alt key,
//   ignored whole with the key after the Escape. From a script or a pipe
//   there are no Alt keys: an Escape and a letter stay two keys.
// - On a terminal, on the screens where one key acts at once (the menus,
//   the node, game and maintenance screens, the door type chooser), any
//   byte within key_wait of an Escape makes an Alt key with it: a link
//   that cuts Alt-R after its Escape (SSH over a busy line, a serial line,
//   a multiplexer) must not reset the game. The cost: there an Escape and
//   then a key within half a second, typed by hand, both do nothing. A
//   lone Escape still acts once its half second has passed. A question
//   ("Create directory?", "Press any key"), where no key can do harm, and
//   an input field, where a typed letter is seen and can be erased, keep
//   the short alt_wait.
// - Within key_wait after an Escape, "[" or "O" begins a sequence, and on a
//   terminal "]", "P", "_", "^" or "X" a string control. Over SSH, telnet or
//   a serial line a key is often cut in two packets, and a lost packet costs
//   a retransmission (200 ms at least on Linux) plus the round trip; tmux and
//   readline wait half a second for the same reason. A lone Escape is
//   answered when the wait ends, or at once when any other key follows.
// - A sequence once begun is swallowed to its final byte by the ECMA-48
//   grammar (parameters 0x30-0x3F, intermediates 0x20-0x2F, final
//   0x40-0x7E), however late its tail: a split F3 (ESC O, later R) must never
//   reach the main menu as R, which resets the game. A string control is
//   swallowed up to BEL or ESC \. A byte that cannot belong (a control, a
//   parameter after an intermediate, a byte above 127) ends the sequence
//   and is dropped with it, so no stray Enter or digit is left behind.
// - Bounds: a sequence whose next byte does not come within seq_wait, or
//   that grows past seq_max bytes (str_max for a string), is dropped whole;
//   the bytes after it are keys again.
// - A key cut right after its Escape: on a screen that waits for one key,
//   the byte right after a lone Escape that has been answered, when it
//   comes within seq_wait and is "[" or "O", still begins a sequence, also
//   on the screen that Escape led to. A split F3 (ESC, later O R) must not
//   reset the game. An input field keeps the short wait: there "[" and "O"
//   are text.
// - Mouse reports from a terminal that an earlier program left reporting:
//   X10's ESC [ M and exactly three values (any bytes, so "R" or "Q"),
//   except on cons25 and scoansi, whose ESC [ M is F1; SGR's ESC [ < ... M
//   and urxvt's ESC [ 1;2;3 M are sequences by the grammar. Under UTF-8 a
//   value may be a two-byte character (xterm's mode 1005 sends a column or
//   row past 95 so); any other byte is a value by itself, as X10 sends a
//   large one under a UTF-8 locale.
// - C1 controls: on an 8-bit terminal the raw bytes 128 to 159, under UTF-8
//   the characters U+0080 to U+009F and any raw byte 128 to 159 that is no
//   part of a character. CSI and SS3 begin a sequence, DCS, SOS, OSC, PM
//   and APC a string control (ended by ST too); the others do nothing. A
//   BBS terminal's 128 to 159 are letters.
// - A bracketed paste, ESC [ 200 ~ to ESC [ 201 ~ (or until no byte has
//   come for seq_wait), is never keys: it comes back whole as key_paste,
//   holding only its first line that is not blank, without blanks or tabs
//   at its ends. A screen waiting for a key drops it; a field types it.
// - A combining mark (U+0301...) comes back as key_mark, for a field to
//   compose with the character before it (compose.h).
// The price: a key typed by hand right after an unfinished sequence may be
// swallowed, and so is an Escape followed by "[" and the next key, typed by
// hand within 3 seconds on the node screen (its previous node). Neither is
// ever taken for a different key.
#include "compose.h"
#include "console.h"
#include "utf8.h"

static const int alt_wait = 10;
static const int key_wait = 500;
static const int seq_wait = 3000;
static const int seq_max = 32;
static const int str_max = 256;
static const std::size_t line_max = 256;  // of a paste's line: no field takes more

static int read_next(key_dec &d, byte_src next, void *ctx, int wait_ms) {
  if (d.pending != key_none) {
    int b = d.pending;
    d.pending = key_none;
    return b;
  }
  return next(ctx, wait_ms);
}

// OSC, DCS, APC, PM and SOS: strings up to their terminator.
static bool str_intro(int c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }

// The rest of a sequence or string control after its introducer: "[" or
// "O" for CSI and SS3, one of str_intro for a string. An Escape inside ends
// a string (ESC \) or begins the link's next sequence; anything else after
// it is dropped with what it cut short. The Linux console's F1 to F5 are
// ESC [ [ A to E: one byte more.
static int paste(key_dec &d, byte_src next, void *ctx);

// X10's mouse report after its ESC [ M: three values, each byte within
// seq_wait. Under UTF-8 a lead byte C2 to DF and the byte 80 to BF after it
// are one value; any other byte, the one after a lone lead included, is a
// value of its own.
static int mouse_report(key_dec &d, byte_src next, void *ctx) {
  for (int k = 0; k < 3; k++) {
    int c = read_next(d, next, ctx, seq_wait);
    if (c < 0) return c == key_end ? key_end : key_none;
    if (d.cs != charset::utf8 || c < 0xC2 || c > 0xDF) continue;
    int t = read_next(d, next, ctx, seq_wait);
    if (t < 0) return t == key_end ? key_end : key_none;
    if ((t & 0xC0) != 0x80) d.pending = t;
  }
  return key_none;
}

// Where a string control's text stands in a UTF-8 character: the bytes of
// it still due, and whether its lead was C2 (so that C2 9C is U+009C, ST).
struct utf8_run {
  int due = 0;
  bool c2 = false;
};

// Whether byte b ends a string control as ST does: U+009C under UTF-8, or a
// raw 9C there that is no part of a character (the 9C of U+201C is text);
// the raw byte 9C on an 8-bit terminal. On a BBS terminal 9C is a letter.
static bool string_end(charset cs, int b, utf8_run &run) {
  if (cs != charset::utf8) return b == 0x9C && cs != charset::bbs;
  if (run.due > 0 && (b & 0xC0) == 0x80) {
    run.due--;
    return run.c2 && b == 0x9C;
  }
  int more = utf8_more(static_cast<unsigned char>(b));
  run.due = more > 0 ? more : 0;
  run.c2 = b == 0xC2;
  return b == 0x9C;
}

static int swallow(key_dec &d, byte_src next, void *ctx, int intro) {
  bool inter = false;
  int par = 0;  // the parameters as a number, for the paste's ESC [ 200 ~
  utf8_run run;  // of a string's text
  for (int n = 1;; n++) {
    if (n > (str_intro(intro) ? str_max : seq_max)) return key_none;
    int b = read_next(d, next, ctx, seq_wait);
    if (b < 0) return b == key_end ? key_end : key_none;
    if (b == 27) {
      int c = read_next(d, next, ctx, seq_wait);
      if (c != '[' && c != 'O' && !str_intro(c)) return c == key_end ? key_end : key_none;
      intro = c;
      inter = false;
      par = 0;
      run = {};
      n = 0;
      continue;
    }
    if (str_intro(intro)) {
      if (b == 7 || string_end(d.cs, b, run)) return key_none;
      continue;
    }
    if (n == 1 && intro == '[' && b == '[') continue;
    if (n == 1 && intro == '[' && b == 'M' && d.mouse) return mouse_report(d, next, ctx);
    if (b >= 0x40 && b <= 0x7E) return intro == '[' && b == '~' && par == 200 && !inter ? paste(d, next, ctx) : key_none;
    if (b >= 0x20 && b <= 0x2F) {  // an intermediate: no more parameters
      inter = true;
      continue;
    }
    if (b < 0x30 || b > 0x3F || inter) return key_none;
    par = b <= '9' && par < 1000 ? par * 10 + (b - '0') : 1000;
  }
}

// Whether b can follow lead as the second byte of a character. A few leads
// take only part of 80 to BF (no overlong forms, no surrogates, nothing past
// U+10FFFF), so a raw C1 byte after a broken lead still begins no character.
static bool second_fits(int lead, int b) {
  int lo = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  int hi = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  return b >= lo && b <= hi;
}

// A character past U+007F, or key_none with c1 set to a C1 control's code.
static int utf8(key_dec &d, byte_src next, void *ctx, int lead, int &c1) {
  char seq[4] = {static_cast<char>(lead)};
  std::size_t n = 1;
  for (int more = utf8_more(static_cast<unsigned char>(lead)); more > 0; more--) {
    int b = read_next(d, next, ctx, key_wait);
    if (b < 0) return b;
    if ((b & 0xC0) != 0x80 || (n == 1 && !second_fits(lead, b))) {
      d.pending = b;
      return key_none;
    }
    seq[n++] = static_cast<char>(b);
  }
  std::size_t i = 0;
  long cp = utf8_decode({seq, n}, i);
  if (cp < 0) return key_none;
  if (cp < 0xA0) {
    c1 = static_cast<int>(cp);
    return key_none;
  }
  int c = cp437_of(static_cast<uint32_t>(cp));
  if (c < 0) c = cp437_compose(static_cast<uint32_t>(cp));  // the Angstrom sign is Å
  if (c >= 128) return c;
  if (!cp437_mark(static_cast<uint32_t>(cp))) return key_none;
  d.mark = static_cast<uint32_t>(cp);
  return key_mark;
}

// A byte of text above 127: a character, key_mark, or key_none; c1 is set
// to the code of a C1 control. Under UTF-8 a raw byte 80 to 9F that begins
// no character can never be typed text: it is taken as that control.
static int high(key_dec &d, byte_src next, void *ctx, int b, int &c1) {
  if (d.cs == charset::cp437 || d.cs == charset::bbs) return b;
  if (d.cs == charset::utf8 && b >= 0xC2 && b <= 0xF4) return utf8(d, next, ctx, b, c1);
  if (d.cs == charset::utf8 && b < 0xA0) c1 = b;
  return key_none;
}

// The 7-bit form of each C1 control that begins a sequence or a string.
static const struct {
  int code;
  int intro;
} c1_intros[] = {
    {.code = 0x9B, .intro = '['},  // CSI
    {.code = 0x8F, .intro = 'O'},  // SS3
    {.code = 0x90, .intro = 'P'},  // DCS
    {.code = 0x98, .intro = 'X'},  // SOS
    {.code = 0x9D, .intro = ']'},  // OSC
    {.code = 0x9E, .intro = '^'},  // PM
    {.code = 0x9F, .intro = '_'},  // APC
};

// A C1 control: what it begins is swallowed whole; any other does nothing.
static int c1_control(key_dec &d, byte_src next, void *ctx, int code) {
  for (const auto &c : c1_intros)
    if (c.code == code) return swallow(d, next, ctx, c.intro);
  return key_none;
}

// The character that a mark makes of c, or -1.
static int compose(unsigned char c, uint32_t mark) {
  std::size_t i = 0;
  long base = utf8_decode(cp437_utf8(c), i);
  return c < 32 || c == 127 || base < 0 ? -1 : cp437_compose(static_cast<uint32_t>(base), mark);
}

// The rest of a bracketed paste. Its bytes are text, never keys: only the
// first line with a character other than a blank or a tab is kept, cut at
// line_max. A line ends at CR or LF (so also at CR LF).
static int paste(key_dec &d, byte_src next, void *ctx) {
  static const char paste_end[] = "\x1b[201~";
  std::string line;
  bool done = false, over = false;
  for (int b = read_next(d, next, ctx, seq_wait);; b = read_next(d, next, ctx, seq_wait)) {
    // ESC [ 201 ~ ends it; any other Escape is dropped with what it began,
    // and the byte that broke the match is read as text.
    bool ended = false;
    while (b == 27 && !ended) {
      std::size_t m = 1;
      while (m < sizeof paste_end - 1 && (b = read_next(d, next, ctx, seq_wait)) == paste_end[m]) m++;
      ended = m == sizeof paste_end - 1;
    }
    if (b == key_end) return key_end;
    if (ended || b == key_none) break;  // the end, or no byte for 3 s
    if (done) continue;
    bool blank = b == ' ' || b == '\t';
    if (b == '\r' || b == '\n') {
      done = line.find_first_not_of(" \t") != std::string::npos;
      if (!done) line.clear();
      continue;
    }
    int c1 = 0;  // a C1 control in a paste is dropped like any control
    int c = b < 128 ? b : b < 160 && d.cs != charset::utf8 && d.cs != charset::bbs ? key_none : high(d, next, ctx, b, c1);
    if (c == key_end) return key_end;
    if (c == key_mark) {
      int m = line.empty() ? -1 : compose(static_cast<unsigned char>(line.back()), d.mark);
      if (m >= 0) line.back() = static_cast<char>(m);
      continue;
    }
    if (c < 0 || (blank && line.empty()) || ((c < 32 || c == 127) && !blank)) continue;
    if (line.size() < line_max) line += static_cast<char>(c);
    else over = true;
  }
  // Blanks at the end of a line cut at line_max are inside it: kept.
  if (!over) line.erase(line.find_last_not_of(" \t") + 1);
  if (line.empty()) return key_none;
  d.paste = line;
  return key_paste;
}

static int escape(key_dec &d, byte_src next, void *ctx) {
  int c = d.term ? read_next(d, next, ctx, alt_wait) : key_none;
  bool together = c >= 0;
  if (c == key_none) c = read_next(d, next, ctx, d.term ? key_wait - alt_wait : key_wait);
  if (c == '[' || c == 'O' || (d.term && str_intro(c))) return swallow(d, next, ctx, c);
  if (c != key_none) d.pending = c;
  d.escaped = c == key_none;
  // Where a key acts at once, any byte within the half second comes with
  // the Escape: a link may cut an Alt key anywhere.
  together = together || (d.term && d.acts && c >= 0);
  if (!together) return 27;
  d.alt = true;  // the key after it goes too
  return key_none;
}

static int decode1(key_dec &d, byte_src next, void *ctx) {
  if (d.escaped) {  // the Escape is answered: "[" or "O" may still come late
    d.escaped = false;
    int b = d.field ? key_none : read_next(d, next, ctx, seq_wait - key_wait);
    if (b == '[' || b == 'O') return swallow(d, next, ctx, b);
    if (b != key_none) d.pending = b;
  }
  int b = read_next(d, next, ctx, -1);
  // A record changed while no key was on its way: no byte, so the LF of a
  // CR LF may still come.
  if (b == key_watch) return b;
  // Telnet and many scripts end a line with CR LF or CR NUL: one Enter.
  if (d.cr && (b == '\n' || b == 0)) {
    d.cr = false;
    b = read_next(d, next, ctx, -1);
    if (b == key_watch) return b;
  }
  d.cr = b == '\r';
  if (b < 0) return b;
  if (b == '\r' || b == '\n') return 13;
  if (b == 127 || b == 8) return 8;
  if (b == 27) return escape(d, next, ctx);
  if (b < 128) return b;
  if (b < 160 && d.cs != charset::utf8 && d.cs != charset::bbs) return c1_control(d, next, ctx, b);  // an 8-bit terminal's
  int c1 = 0;
  int k = high(d, next, ctx, b, c1);
  return c1 ? c1_control(d, next, ctx, c1) : k;
}

int decode_key(key_dec &d, byte_src next, void *ctx) {
  bool alt = d.alt;
  d.alt = false;
  int k = decode1(d, next, ctx);
  return alt && k != key_end ? key_none : k;
}
