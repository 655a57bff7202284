// Key decoding: bytes in, one key out. Escape sequences of special keys are
// swallowed whole; UTF-8 characters become their code page 437 byte.
//
// How a key that sends several bytes is told from keys typed by hand:
// - An Escape with the next byte right behind it (ALTWAIT, less than any
//   hand can type) was sent in one go. On a terminal that is an Alt key,
//   ignored whole with the key after the Escape. From a script or a pipe
//   there are no Alt keys: an Escape and a letter stay two keys.
// - Within KEYWAIT after an Escape, "[" or "O" begins a sequence, and on a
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
// - Bounds: a sequence whose next byte does not come within SEQWAIT, or
//   that grows past SEQMAX bytes (STRMAX for a string), is dropped whole;
//   the bytes after it are keys again.
// - A key cut right after its Escape: on a screen that waits for one key,
//   the byte right after a lone Escape that has been answered, when it
//   comes within SEQWAIT and is "[" or "O", still begins a sequence, also
//   on the screen that Escape led to. A split F3 (ESC, later O R) must not
//   reset the game. An input field keeps the short wait: there "[" and "O"
//   are text.
// - Mouse reports from a terminal that an earlier program left reporting:
//   X10's ESC [ M and exactly three raw bytes (any values, so "R" or "Q"),
//   except on cons25 and scoansi, whose ESC [ M is F1; SGR's ESC [ < ... M
//   and urxvt's ESC [ 1;2;3 M are sequences by the grammar.
// - A bracketed paste, ESC [ 200 ~ to ESC [ 201 ~ (or until no byte has
//   come for SEQWAIT), is never keys: it comes back whole as KEY_PASTE,
//   holding only its first line that is not blank, without blanks or tabs
//   at its ends. A screen waiting for a key drops it; a field types it.
// - A combining mark (U+0301...) comes back as KEY_MARK, for a field to
//   compose with the character before it (compose.h).
// The price: a key typed by hand right after an unfinished sequence may be
// swallowed, and so is an Escape followed by "[" and the next key, typed by
// hand within 3 seconds on the node screen (its previous node). Neither is
// ever taken for a different key.
#include "compose.h"
#include "console.h"
#include "utf8.h"

static const int ALTWAIT = 10;
static const int KEYWAIT = 500;
static const int SEQWAIT = 3000;
static const int SEQMAX = 32;
static const int STRMAX = 256;
static const std::size_t LINEMAX = 256;  // of a paste's line: no field takes more

static int NEXT(KEYDEC &d, BYTESRC next, void *ctx, int wait_ms) {
  if (d.pending != KEY_NONE) {
    int b = d.pending;
    d.pending = KEY_NONE;
    return b;
  }
  return next(ctx, wait_ms);
}

// OSC, DCS, APC, PM and SOS: strings up to their terminator.
static bool STRINTRO(int c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }

// The rest of a sequence or string control after its introducer: "[" or
// "O" for CSI and SS3, one of STRINTRO for a string. An Escape inside ends
// a string (ESC \) or begins the link's next sequence; anything else after
// it is dropped with what it cut short. The Linux console's F1 to F5 are
// ESC [ [ A to E: one byte more.
static int PASTE(KEYDEC &d, BYTESRC next, void *ctx);

static int SWALLOW(KEYDEC &d, BYTESRC next, void *ctx, int intro) {
  bool inter = false;
  int par = 0;  // the parameters as a number, for the paste's ESC [ 200 ~
  for (int n = 1;; n++) {
    if (n > (STRINTRO(intro) ? STRMAX : SEQMAX)) return KEY_NONE;
    int b = NEXT(d, next, ctx, SEQWAIT);
    if (b < 0) return b == KEY_END ? KEY_END : KEY_NONE;
    if (b == 27) {
      int c = NEXT(d, next, ctx, SEQWAIT);
      if (c != '[' && c != 'O' && !STRINTRO(c)) return c == KEY_END ? KEY_END : KEY_NONE;
      intro = c;
      inter = false;
      par = 0;
      n = 0;
      continue;
    }
    if (STRINTRO(intro)) {
      if (b == 7) return KEY_NONE;
      continue;
    }
    if (n == 1 && intro == '[' && b == '[') continue;
    if (n == 1 && intro == '[' && b == 'M' && d.mouse) {  // X10 mouse report: three raw bytes
      for (int k = 0; k < 3; k++) {
        int c = NEXT(d, next, ctx, SEQWAIT);
        if (c < 0) return c == KEY_END ? KEY_END : KEY_NONE;
      }
      return KEY_NONE;
    }
    if (b >= 0x40 && b <= 0x7E) return intro == '[' && b == '~' && par == 200 && !inter ? PASTE(d, next, ctx) : KEY_NONE;
    if (b >= 0x20 && b <= 0x2F) {  // an intermediate: no more parameters
      inter = true;
      continue;
    }
    if (b < 0x30 || b > 0x3F || inter) return KEY_NONE;
    par = b <= '9' && par < 1000 ? par * 10 + (b - '0') : 1000;
  }
}

static int UTF8(KEYDEC &d, BYTESRC next, void *ctx, int lead) {
  char seq[4] = {static_cast<char>(lead)};
  std::size_t n = 1;
  for (int more = UTF8MORE(static_cast<unsigned char>(lead)); more > 0; more--) {
    int b = NEXT(d, next, ctx, KEYWAIT);
    if (b < 0) return b;
    if ((b & 0xC0) != 0x80) {
      d.pending = b;
      return KEY_NONE;
    }
    seq[n++] = static_cast<char>(b);
  }
  std::size_t i = 0;
  long cp = UTF8DECODE({seq, n}, i);
  if (cp < 0) return KEY_NONE;
  int c = CP437_OF(static_cast<uint32_t>(cp));
  if (c < 0) c = CP437_COMPOSE(static_cast<uint32_t>(cp));  // the Angstrom sign is Å
  if (c >= 128) return c;
  if (!CP437_MARK(static_cast<uint32_t>(cp))) return KEY_NONE;
  d.mark = static_cast<uint32_t>(cp);
  return KEY_MARK;
}

// A byte of text above 127: a character, KEY_MARK, or KEY_NONE.
static int HIGH(KEYDEC &d, BYTESRC next, void *ctx, int b) {
  if (d.cs == CS_CP437 || d.cs == CS_BBS) return b;
  if (d.cs == CS_UTF8 && b >= 0xC2 && b <= 0xF4) return UTF8(d, next, ctx, b);
  return KEY_NONE;
}

// The character that a mark makes of c, or -1.
static int COMPOSE(unsigned char c, uint32_t mark) {
  std::size_t i = 0;
  long base = UTF8DECODE(CP437_UTF8(c), i);
  return c < 32 || c == 127 || base < 0 ? -1 : CP437_COMPOSE(static_cast<uint32_t>(base), mark);
}

// The rest of a bracketed paste. Its bytes are text, never keys: only the
// first line with a character other than a blank or a tab is kept, cut at
// LINEMAX. A line ends at CR or LF (so also at CR LF).
static int PASTE(KEYDEC &d, BYTESRC next, void *ctx) {
  static const char END[] = "\x1b[201~";
  std::string line;
  bool done = false, over = false;
  for (int b = NEXT(d, next, ctx, SEQWAIT);; b = NEXT(d, next, ctx, SEQWAIT)) {
    // ESC [ 201 ~ ends it; any other Escape is dropped with what it began,
    // and the byte that broke the match is read as text.
    bool ended = false;
    while (b == 27 && !ended) {
      std::size_t m = 1;
      while (m < sizeof END - 1 && (b = NEXT(d, next, ctx, SEQWAIT)) == END[m]) m++;
      ended = m == sizeof END - 1;
    }
    if (b == KEY_END) return KEY_END;
    if (ended || b == KEY_NONE) break;  // the end, or no byte for 3 s
    if (done) continue;
    bool blank = b == ' ' || b == '\t';
    if (b == '\r' || b == '\n') {
      done = line.find_first_not_of(" \t") != std::string::npos;
      if (!done) line.clear();
      continue;
    }
    int c = b < 128 ? b : b < 160 && d.cs != CS_UTF8 && d.cs != CS_BBS ? KEY_NONE : HIGH(d, next, ctx, b);
    if (c == KEY_END) return KEY_END;
    if (c == KEY_MARK) {
      int m = line.empty() ? -1 : COMPOSE(static_cast<unsigned char>(line.back()), d.mark);
      if (m >= 0) line.back() = static_cast<char>(m);
      continue;
    }
    if (c < 0 || (blank && line.empty()) || ((c < 32 || c == 127) && !blank)) continue;
    if (line.size() < LINEMAX) line += static_cast<char>(c);
    else over = true;
  }
  // Blanks at the end of a line cut at LINEMAX are inside it: kept.
  if (!over) line.erase(line.find_last_not_of(" \t") + 1);
  if (line.empty()) return KEY_NONE;
  d.paste = line;
  return KEY_PASTE;
}

static int ESCAPE(KEYDEC &d, BYTESRC next, void *ctx) {
  int c = d.term ? NEXT(d, next, ctx, ALTWAIT) : KEY_NONE;
  bool together = c >= 0;
  if (c == KEY_NONE) c = NEXT(d, next, ctx, d.term ? KEYWAIT - ALTWAIT : KEYWAIT);
  if (c == '[' || c == 'O' || (d.term && STRINTRO(c))) return SWALLOW(d, next, ctx, c);
  if (c != KEY_NONE) d.pending = c;
  d.escaped = c == KEY_NONE;
  if (!together) return 27;
  d.alt = true;  // the key after it goes too
  return KEY_NONE;
}

static int DECODE1(KEYDEC &d, BYTESRC next, void *ctx) {
  if (d.escaped) {  // the Escape is answered: "[" or "O" may still come late
    d.escaped = false;
    int b = d.field ? KEY_NONE : NEXT(d, next, ctx, SEQWAIT - KEYWAIT);
    if (b == '[' || b == 'O') return SWALLOW(d, next, ctx, b);
    if (b != KEY_NONE) d.pending = b;
  }
  int b = NEXT(d, next, ctx, -1);
  // A record changed while no key was on its way: no byte, so the LF of a
  // CR LF may still come.
  if (b == KEY_WATCH) return b;
  // Telnet and many scripts end a line with CR LF or CR NUL: one Enter.
  if (d.cr && (b == '\n' || b == 0)) {
    d.cr = false;
    b = NEXT(d, next, ctx, -1);
    if (b == KEY_WATCH) return b;
  }
  d.cr = b == '\r';
  if (b < 0) return b;
  if (b == '\r' || b == '\n') return 13;
  if (b == 127 || b == 8) return 8;
  if (b == 27) return ESCAPE(d, next, ctx);
  if (b < 128) return b;
  if (b < 160 && d.cs != CS_UTF8 && d.cs != CS_BBS) {  // an 8-bit terminal's C1 control
    if (b == 0x9B) return SWALLOW(d, next, ctx, '[');  // CSI: a whole sequence
    if (b == 0x8F) return SWALLOW(d, next, ctx, 'O');  // SS3
    return KEY_NONE;
  }
  return HIGH(d, next, ctx, b);
}

int DECODEKEY(KEYDEC &d, BYTESRC next, void *ctx) {
  bool alt = d.alt;
  d.alt = false;
  int k = DECODE1(d, next, ctx);
  return alt && k != KEY_END ? KEY_NONE : k;
}
