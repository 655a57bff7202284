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
// The price: a key typed by hand right after an unfinished sequence, or an
// Escape then "[" typed within half a second (the node editor's previous
// node), may be swallowed. It is never taken for a different key.
#include "console.h"
#include "utf8.h"

static const int ALTWAIT = 10;
static const int KEYWAIT = 500;
static const int SEQWAIT = 3000;
static const int SEQMAX = 32;
static const int STRMAX = 256;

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
static int SWALLOW(KEYDEC &d, BYTESRC next, void *ctx, int intro) {
  bool inter = false;
  for (int n = 1;; n++) {
    if (n > (STRINTRO(intro) ? STRMAX : SEQMAX)) return KEY_NONE;
    int b = NEXT(d, next, ctx, SEQWAIT);
    if (b < 0) return b == KEY_END ? KEY_END : KEY_NONE;
    if (b == 27) {
      int c = NEXT(d, next, ctx, SEQWAIT);
      if (c != '[' && c != 'O' && !STRINTRO(c)) return c == KEY_END ? KEY_END : KEY_NONE;
      intro = c;
      inter = false;
      n = 0;
      continue;
    }
    if (STRINTRO(intro)) {
      if (b == 7) return KEY_NONE;
      continue;
    }
    if (n == 1 && intro == '[' && b == '[') continue;
    if (b >= 0x40 && b <= 0x7E) return KEY_NONE;
    if (b >= 0x20 && b <= 0x2F) inter = true;
    else if (b < 0x30 || b > 0x3F || inter) return KEY_NONE;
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
  int c = cp < 0 ? -1 : CP437_OF(static_cast<uint32_t>(cp));
  return c < 0 ? KEY_NONE : c;
}

static int ESCAPE(KEYDEC &d, BYTESRC next, void *ctx) {
  int c = d.term ? NEXT(d, next, ctx, ALTWAIT) : KEY_NONE;
  bool together = c >= 0;
  if (c == KEY_NONE) c = NEXT(d, next, ctx, d.term ? KEYWAIT - ALTWAIT : KEYWAIT);
  if (c == '[' || c == 'O' || (d.term && STRINTRO(c))) return SWALLOW(d, next, ctx, c);
  if (c != KEY_NONE) d.pending = c;
  if (!together) return 27;
  d.alt = true;  // the key after it goes too
  return KEY_NONE;
}

static int DECODE1(KEYDEC &d, BYTESRC next, void *ctx) {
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
  if (d.cs == CS_CP437 || d.cs == CS_BBS) return b;
  if (d.cs == CS_UTF8 && b >= 0xC2 && b <= 0xF4) return UTF8(d, next, ctx, b);
  return KEY_NONE;
}

int DECODEKEY(KEYDEC &d, BYTESRC next, void *ctx) {
  bool alt = d.alt;
  d.alt = false;
  int k = DECODE1(d, next, ctx);
  return alt && k != KEY_END ? KEY_NONE : k;
}
