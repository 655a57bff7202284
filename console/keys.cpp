// Key decoding: bytes in, one key out. Escape sequences of special keys are
// swallowed whole; UTF-8 characters become their code page 437 byte.
#include "console.h"

// A lone Escape is told from the start of a sequence by this wait.
static const int ESCWAIT = 40;

static int NEXT(KEYDEC &d, BYTESRC next, void *ctx, int wait_ms) {
  if (d.pending != KEY_NONE) {
    int b = d.pending;
    d.pending = KEY_NONE;
    return b;
  }
  return next(ctx, wait_ms);
}

// Swallows the rest of a CSI sequence: parameters and intermediates up to
// the final byte.
static int SKIPCSI(KEYDEC &d, BYTESRC next, void *ctx) {
  for (;;) {
    int b = NEXT(d, next, ctx, ESCWAIT);
    if (b < 0) return b == KEY_END ? KEY_END : KEY_NONE;
    if (b >= 0x40 && b <= 0x7E) return KEY_NONE;
    if (b < 0x20 || b > 0x3F) {  // not part of a sequence: keep it
      d.pending = b;
      return KEY_NONE;
    }
  }
}

static int UTF8(KEYDEC &d, BYTESRC next, void *ctx, int lead) {
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  uint32_t cp = static_cast<uint32_t>(lead) & (lead >= 0xF0 ? 0x07u : lead >= 0xE0 ? 0x0Fu : 0x1Fu);
  while (more--) {
    int b = NEXT(d, next, ctx, ESCWAIT);
    if (b < 0) return b;
    if ((b & 0xC0) != 0x80) {
      d.pending = b;
      return KEY_NONE;
    }
    cp = cp << 6 | (static_cast<uint32_t>(b) & 0x3Fu);
  }
  return CP437_OF(cp) < 0 ? KEY_NONE : CP437_OF(cp);
}

int DECODEKEY(KEYDEC &d, BYTESRC next, void *ctx) {
  int b = NEXT(d, next, ctx, -1);
  if (b < 0) return b;
  if (b == '\r' || b == '\n') return 13;
  if (b == 127 || b == 8) return 8;
  if (b == 27) {
    int c = NEXT(d, next, ctx, ESCWAIT);
    if (c == '[') return SKIPCSI(d, next, ctx);
    if (c == 'O') {
      int f = NEXT(d, next, ctx, ESCWAIT);
      return f == KEY_END ? KEY_END : KEY_NONE;
    }
    if (c != KEY_NONE) d.pending = c;  // Escape, then an ordinary key
    return 27;
  }
  if (b < 128) return b;
  if (b < 160 && d.cs != CS_UTF8 && d.cs != CS_BBS) {  // an 8-bit terminal's C1 control
    if (b == 0x9B) return SKIPCSI(d, next, ctx);           // CSI: a whole sequence
    if (b == 0x8F) return NEXT(d, next, ctx, ESCWAIT) == KEY_END ? KEY_END : KEY_NONE;  // SS3
    return KEY_NONE;
  }
  if (d.cs == CS_CP437 || d.cs == CS_BBS) return b;
  if (d.cs == CS_UTF8 && b >= 0xC2 && b <= 0xF4) return UTF8(d, next, ctx, b);
  return KEY_NONE;
}
