// The text console: one terminal, raw from start to exit, painted through an
// output buffer that reaches the terminal in one write just before the
// program waits for a key. Positions are (column, row), 1-based.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "cp437.h"

// How bytes of the game's code page 437 texts meet the terminal. With
// charset::bbs (ANSI-BBS terminals) the bytes go as they are, but 128 to 159
// only where they are glyphs, not the C1 controls that an 8-bit terminal
// takes them for.
enum class charset { utf8, cp437, ascii, bbs };

// The kind of terminal TERM names, and the charset it speaks given the
// locale's (console/cp437.cpp has the table). The PC family (term_kind::linux_console,
// term_kind::bbs) gets bright colours as bold, the ANSI.SYS way.
enum class term_kind { other, linux_console, bbs };
term_kind term_kind_of(const char *term);
charset charset_for(const char *term, charset locale);
// Whether the terminal takes the bracketed paste mode, and whether its
// ESC [ M is a mouse report rather than a key.
bool term_paste(const char *term);
bool term_mouse(const char *term);
extern term_kind console_term;
extern bool console_no_color;  // NO_COLOR set: no colour sequence at all

void console_init();                     // raw mode, signals, charset, size
void console_done();                     // flush and restore the terminal's mode
[[noreturn]] void console_exit(int status);  // console_done, then exit
void flush();
// What is written so far reaches the terminal even when the screen is
// cleared before the next flush (a clear drops output not yet sent).
void keep_output();
void flush_soon();  // flush, at most about every 50 ms: progress that shows as it goes
void beep();       // the terminal's bell, with the next flush

void CLRSCR();
void GOTOXY(int x, int y);
void TEXTCOLOR(int n);
void TEXTBACKGROUND(int n);
void write_text(std::string_view s);
void write_text(char c);
void write_line(std::string_view s = {});
int where_x();
int where_y();
// The terminal's size. The screens are laid out for 80x25: a smaller
// terminal shows the top left part of that layout, and never scrolls.
int screen_width();
int screen_height();

// One key: 13 for Enter, 8 for Backspace, 27 for a lone Escape; sequences
// (arrows, function keys...) are swallowed whole. Ends the program when the
// input ends.
int READKEY();
// READKEY on a screen where one key acts at once (an Escape and the byte
// after it within half a second are one Alt key there), that also wakes for
// input on fd (-1: none) or after every_ms (-1: never) while it waits for a
// key to begin; it then returns key_watch. paint (null: none) reads the
// records of the screen under the wait and paints it all anew, from ctx: a
// resize or a stop runs it into the shadow alone, and the screen goes out
// whole from there, so that a repaint never shows a record older than its
// file.
enum { key_watch = -3 };
int read_key_or(int fd, int every_ms, void (*paint)(const void *ctx) = nullptr, const void *ctx = nullptr);

// The screen under a field, a question or a chooser, kept in step with the
// files it shows. paint reads the records and paints the whole screen anew
// at the size of the moment, with the field's frame or the question, the
// cursor left where the next key echoes (a field's first place). After a
// resize or a stop the whole paint goes out; when fd wakes the wait (-1:
// nothing does) or every_ms passes (-1: never), only the cells that it
// changes do, in one write that leaves the cursor in its place, and a
// field's own row stays as it is.
struct live_screen {
  void (*paint)(const void *ctx) = nullptr;
  const void *ctx = nullptr;
  int fd = -1;
  int every_ms = -1;
};
// The screen under every wait for a key while it lives; the one before
// comes back after it.
class live_wait {
 public:
  explicit live_wait(const live_screen *s);
  ~live_wait();
  live_wait(const live_wait &) = delete;
  live_wait &operator=(const live_wait &) = delete;

 private:
  const live_screen *before;
};
// Echoes printable characters until Enter; returns at most n of them. The
// screen under it is live's (null: after a resize or a stop it is painted
// again as it was). The line starts as typed, echoed as if keyed.
std::string read_line(std::size_t n, const live_screen *live = nullptr, std::string_view typed = {});

// Code page 437 glyphs.
charset charset_of(const char *codeset);
charset charset_of_locale();  // from LC_ALL, LC_CTYPE or LANG
extern charset console_charset;
// How byte b of a stored text is shown: never a control character.
std::string_view glyph(unsigned char b, charset cs);

// Key decoding over any byte source. next(ctx, wait_ms) returns the next
// byte, key_none when none came within wait_ms (wait_ms < 0: wait for one),
// or key_end when the input has ended.
enum { key_none = -1, key_end = -2, key_paste = -4, key_mark = -5 };
using byte_src = int (*)(void *ctx, int wait_ms);
struct key_dec {
  charset cs = charset::utf8;
  bool term = false;       // the bytes come from a terminal: Alt keys and string controls
  bool mouse = true;       // ESC [ M begins a mouse report, not a key (F1 on cons25 and scoansi)
  bool field = false;      // a line is being read: a lone Escape's wait stays short
  bool acts = false;       // one key acts at once: a byte within half a second of an Escape makes an Alt key
  int pending = key_none;  // a byte read ahead after a lone Escape
  bool alt = false;        // the next key came with an Escape: ignored
  bool cr = false;         // the last byte was a CR: an LF or NUL now is part of it
  bool escaped = false;    // a lone Escape was just answered: "[" or "O" may still follow
  std::string paste;       // key_paste: the paste's first line that is not blank, trimmed
  uint32_t mark = 0;       // key_mark: a combining mark, for the character before it
};
// A key (0 to 255), key_none for input that stands for no key, key_end,
// key_paste for a bracketed paste (d.paste) or key_mark for a combining
// mark (d.mark).
int decode_key(key_dec &d, byte_src next, void *ctx);
