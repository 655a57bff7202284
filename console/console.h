// The text console: one terminal, raw from start to exit, painted through an
// output buffer that reaches the terminal in one write just before the
// program waits for a key. Positions are (column, row), 1-based.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "cp437.h"

// How bytes of the game's code page 437 texts meet the terminal. CS_CP437:
// the bytes as they are, but 128 to 159 only where they are glyphs, not the
// C1 controls an 8-bit terminal takes them for (CS_BBS, ANSI-BBS terminals).
enum class CHARSET { CS_UTF8, CS_CP437, CS_ASCII, CS_BBS };
using enum CHARSET;

// The kind of terminal TERM names, and the charset it speaks given the
// locale's (console/cp437.cpp has the table). The PC family (TK_LINUX,
// TK_BBS) gets bright colours as bold, the ANSI.SYS way.
enum class TERMKIND { TK_OTHER, TK_LINUX, TK_BBS };
using enum TERMKIND;
TERMKIND TERMKIND_OF(const char *term);
CHARSET CHARSET_FOR(const char *term, CHARSET locale);
// Whether the terminal takes the bracketed paste mode, and whether its
// ESC [ M is a mouse report rather than a key.
bool TERMPASTE(const char *term);
bool TERMMOUSE(const char *term);
extern TERMKIND CONSOLE_TERM;
extern bool CONSOLE_NOCOLOR;  // NO_COLOR set: no colour sequence at all

void CONSOLE_INIT();                     // raw mode, signals, charset, size
void CONSOLE_DONE();                     // flush and restore the terminal's mode
[[noreturn]] void CONSOLE_EXIT(int status);  // CONSOLE_DONE, then exit
void FLUSH();
// What is written so far reaches the terminal even when the screen is
// cleared before the next flush (a clear drops output not yet sent).
void KEEPOUTPUT();
void FLUSHSOON();  // FLUSH, at most about every 50 ms: progress that shows as it goes
void BEEP();       // the terminal's bell, with the next flush

void CLRSCR();
void GOTOXY(int x, int y);
void TEXTCOLOR(int n);
void TEXTBACKGROUND(int n);
void WRITE(std::string_view s);
void WRITE(char c);
void WRITELN(std::string_view s = {});
int WHEREX();
int WHEREY();
// The terminal's size. The screens are laid out for 80x25: a smaller
// terminal shows the top left part of that layout, and never scrolls.
int SCREENWIDTH();
int SCREENHEIGHT();

// One key: 13 for Enter, 8 for Backspace, 27 for a lone Escape; sequences
// (arrows, function keys...) are swallowed whole. Ends the program when the
// input ends.
int READKEY();
// READKEY that also wakes for input on fd (-1: none) or after every_ms (-1:
// never) while it waits for a key to begin; it then returns KEY_WATCH.
enum { KEY_WATCH = -3 };
int READKEY_OR(int fd, int every_ms);
// Echoes printable characters until Enter; returns at most n of them. After
// a resize or a stop, paint draws the caller's screen and field anew, the
// cursor left on the field's first place; without it the screen is painted
// again as it was. The line starts as typed, echoed as if keyed.
std::string READLN(std::size_t n, void (*paint)() = nullptr, std::string_view typed = {});

// Code page 437 glyphs.
CHARSET CHARSET_OF(const char *codeset);
CHARSET CHARSET_OF_LOCALE();  // from LC_ALL, LC_CTYPE or LANG
extern CHARSET CONSOLE_CHARSET;
// How byte b of a stored text is shown: never a control character.
std::string_view GLYPH(unsigned char b, CHARSET cs);

// Key decoding over any byte source. next(ctx, wait_ms) returns the next
// byte, KEY_NONE when none came within wait_ms (wait_ms < 0: wait for one),
// or KEY_END when the input has ended.
enum { KEY_NONE = -1, KEY_END = -2, KEY_PASTE = -4, KEY_MARK = -5 };
using BYTESRC = int (*)(void *ctx, int wait_ms);
struct KEYDEC {
  CHARSET cs = CS_UTF8;
  bool term = false;       // the bytes come from a terminal: Alt keys and string controls
  bool mouse = true;       // ESC [ M begins a mouse report, not a key (F1 on cons25 and scoansi)
  bool field = false;      // a line is being read: a lone Escape's wait stays short
  int pending = KEY_NONE;  // a byte read ahead after a lone Escape
  bool alt = false;        // the next key came with an Escape: ignored
  bool cr = false;         // the last byte was a CR: an LF or NUL now is part of it
  bool escaped = false;    // a lone Escape was just answered: "[" or "O" may still follow
  std::string paste;       // KEY_PASTE: the paste's first line that is not blank, trimmed
  uint32_t mark = 0;       // KEY_MARK: a combining mark, for the character before it
};
// A key (0 to 255), KEY_NONE for input that stands for no key, KEY_END,
// KEY_PASTE for a bracketed paste (d.paste) or KEY_MARK for a combining
// mark (d.mark).
int DECODEKEY(KEYDEC &d, BYTESRC next, void *ctx);
