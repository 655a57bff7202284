// Key decoding: bytes in, one key out. Escape sequences of special keys are
// swallowed whole; UTF-8 characters become their code page 437 byte.
#include "console.h"
#include "utf8.h"

// How long the rest of a key that sends several bytes may lag behind. Over
// SSH, telnet or a serial line a sequence is often cut in two packets, and a
// lost packet costs a retransmission (200 ms at least on Linux) plus the
// round trip; tmux and readline wait half a second for the same reason.
// Within the wait, "[" or "O" after an Escape starts a sequence, and the
// sequence is swallowed however it was cut: a split F3 (ESC O R) must never
// reach the main menu as R, which resets the game. The price is paid by
// the Escape key itself: a lone Escape is answered when the wait ends or at
// once when any other key follows, and an Escape then "[" typed within half
// a second (the node editor's previous node) is taken for a sequence. That
// costs a key the sysop sees did nothing and types again; never a wrong one.
static const int KEYWAIT = 500;

static int NEXT(KEYDEC &d, BYTESRC next, void *ctx, int wait_ms) {
  if (d.pending != KEY_NONE) {
    int b = d.pending;
    d.pending = KEY_NONE;
    return b;
  }
  return next(ctx, wait_ms);
}

// Swallows the rest of a sequence after ESC [ or ESC O: parameters and
// intermediates up to the final byte. The Linux console's F1 to F5 are
// ESC [ [ A to E: one byte more.
static int SKIPSEQ(KEYDEC &d, BYTESRC next, void *ctx, int intro) {
  for (bool first = true;; first = false) {
    int b = NEXT(d, next, ctx, KEYWAIT);
    if (b < 0) return b == KEY_END ? KEY_END : KEY_NONE;
    if (first && intro == '[' && b == '[') continue;
    if (b >= 0x40 && b <= 0x7E) return KEY_NONE;
    if (b < 0x20 || b > 0x3F) {  // not part of a sequence: keep it
      d.pending = b;
      return KEY_NONE;
    }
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

int DECODEKEY(KEYDEC &d, BYTESRC next, void *ctx) {
  int b = NEXT(d, next, ctx, -1);
  if (b < 0) return b;
  if (b == '\r' || b == '\n') return 13;
  if (b == 127 || b == 8) return 8;
  if (b == 27) {
    int c = NEXT(d, next, ctx, KEYWAIT);
    if (c == '[' || c == 'O') return SKIPSEQ(d, next, ctx, c);
    if (c != KEY_NONE) d.pending = c;  // Escape, then an ordinary key
    return 27;
  }
  if (b < 128) return b;
  if (b < 160 && d.cs != CS_UTF8 && d.cs != CS_BBS) {  // an 8-bit terminal's C1 control
    if (b == 0x9B) return SKIPSEQ(d, next, ctx, '[');  // CSI: a whole sequence
    if (b == 0x8F) return SKIPSEQ(d, next, ctx, 'O');  // SS3
    return KEY_NONE;
  }
  if (d.cs == CS_CP437 || d.cs == CS_BBS) return b;
  if (d.cs == CS_UTF8 && b >= 0xC2 && b <= 0xF4) return UTF8(d, next, ctx, b);
  return KEY_NONE;
}
