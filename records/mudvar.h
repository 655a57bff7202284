// Record layouts shared with the game. Every file is these bytes, nothing more:
// no header, no padding, words little-endian.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "records are stored as raw little-endian memory");

// string[N]: a length byte, then N bytes of which the first len carry meaning.
template <std::size_t cap>
struct __attribute__((packed)) short_str {
  uint8_t len;
  char s[cap];
};

// The characters that a text's length byte len gives it in a field of cap
// characters. A damaged length byte is clamped to the field, so that
// nothing past the field is ever read.
constexpr std::size_t text_len(uint8_t len, std::size_t cap) { return len < cap ? len : cap; }

// The text of a short string.
template <std::size_t cap>
std::string_view str(const short_str<cap> &s) {
  return {s.s, text_len(s.len, cap)};
}

// Stores a text, cut to the field; bytes past the new length are left alone.
template <std::size_t cap>
void set_str(short_str<cap> &s, std::string_view t) {
  std::size_t n = t.size() < cap ? t.size() : cap;
  for (std::size_t k = 0; k < n; k++) s.s[k] = t[k];
  s.len = static_cast<uint8_t>(n);
}

// The characters a short string holds.
template <std::size_t cap>
constexpr std::size_t capacity(const short_str<cap> &) {
  return cap;
}

struct __attribute__((packed)) TCONFIGREC {
  short_str<20> COMPORT;
  uint8_t DOORTYPE;
  short_str<40> BBSNAME;
  short_str<36> SYSOPNAME;
  short_str<40> PATH;
  uint8_t MULTINODE;
  uint16_t DELAY;
  uint8_t ALTCOMMIO;
  uint8_t DAEMON;
  uint8_t WFC;
  short_str<20> ANSWER;
  short_str<20> INITS;
  uint16_t TIMEMAX;
  uint8_t SYSOPKEYS;
  uint8_t RESERVED[2];
};

struct __attribute__((packed)) TMAINTREC {
  uint8_t HEALALL;
  uint8_t fill1;  // never interpreted
  uint8_t RESERVED[511];
  uint8_t fill2;  // never interpreted
};

struct __attribute__((packed)) TCFG3REC {
  short_str<255> BP;
  uint8_t STATBAR;
  uint8_t MANAREC[5];  // MANAREC[1..5] of the game are [0..4] here
  uint8_t HPREC;
  uint8_t RESERVED[93];
};

struct __attribute__((packed)) TLOCKFILE {
  uint8_t LOCKED[256];
};

static_assert(sizeof(TCONFIGREC) == 194);
static_assert(offsetof(TCONFIGREC, COMPORT) == 0);
static_assert(offsetof(TCONFIGREC, DOORTYPE) == 21);
static_assert(offsetof(TCONFIGREC, BBSNAME) == 22);
static_assert(offsetof(TCONFIGREC, SYSOPNAME) == 63);
static_assert(offsetof(TCONFIGREC, PATH) == 100);
static_assert(offsetof(TCONFIGREC, MULTINODE) == 141);
static_assert(offsetof(TCONFIGREC, DELAY) == 142);
static_assert(offsetof(TCONFIGREC, ALTCOMMIO) == 144);
static_assert(offsetof(TCONFIGREC, DAEMON) == 145);
static_assert(offsetof(TCONFIGREC, WFC) == 146);
static_assert(offsetof(TCONFIGREC, ANSWER) == 147);
static_assert(offsetof(TCONFIGREC, INITS) == 168);
static_assert(offsetof(TCONFIGREC, TIMEMAX) == 189);
static_assert(offsetof(TCONFIGREC, SYSOPKEYS) == 191);
static_assert(offsetof(TCONFIGREC, RESERVED) == 192);

static_assert(sizeof(TMAINTREC) == 514);
static_assert(offsetof(TMAINTREC, HEALALL) == 0);
static_assert(offsetof(TMAINTREC, fill1) == 1);
static_assert(offsetof(TMAINTREC, RESERVED) == 2);
static_assert(offsetof(TMAINTREC, fill2) == 513);

static_assert(sizeof(TCFG3REC) == 356);
static_assert(offsetof(TCFG3REC, BP) == 0);
static_assert(offsetof(TCFG3REC, STATBAR) == 256);
static_assert(offsetof(TCFG3REC, MANAREC) == 257);
static_assert(offsetof(TCFG3REC, HPREC) == 262);
static_assert(offsetof(TCFG3REC, RESERVED) == 263);

static_assert(sizeof(TLOCKFILE) == 256);

// The defaults, written into a record (both programs create a missing file
// with them), as the field table gives them (defaults, fields.h); the
// bytes a default leaves alone keep what the record holds.
void DEFAULT(TCONFIGREC &c);
void DEFMAINT(TMAINTREC &m);
void DEFCFG3(TCFG3REC &g);
