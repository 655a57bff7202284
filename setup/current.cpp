// The process-wide records: static storage, zero from the start and alive for
// the whole run.
#include "current.h"

#include <cstring>

TCONFIGREC CFG;
TMAINTREC MAINTCFG;
TCFG3REC CFG3;
TLOCKFILE LOCKFILE;
int16_t I;
uint8_t CFGMARK[sizeof(TCONFIGREC)];
uint8_t MAINTMARK[sizeof(TMAINTREC)];
uint8_t CFG3MARK[sizeof(TCFG3REC)];

void TOUCHBYTES(const void *rec, std::size_t off, std::size_t n) {
  uint8_t *mark = rec == &CFG ? CFGMARK : rec == &MAINTCFG ? MAINTMARK : rec == &CFG3 ? CFG3MARK : nullptr;
  if (mark) std::memset(mark + off, 1, n);
}

static uint8_t *RECORD(const RECKIND &k) {
  switch (k.ID) {
    case REC_NODE: return reinterpret_cast<uint8_t *>(&CFG);
    case REC_GAME: return reinterpret_cast<uint8_t *>(&CFG3);
    case REC_MAINT: return reinterpret_cast<uint8_t *>(&MAINTCFG);
  }
  return nullptr;
}

static uint8_t *MARKS(const RECKIND &k) {
  switch (k.ID) {
    case REC_NODE: return CFGMARK;
    case REC_GAME: return CFG3MARK;
    case REC_MAINT: return MAINTMARK;
  }
  return nullptr;
}

void put_field(const RECKIND &k, const FIELD &f, const void *bytes, std::size_t n) {
  std::memcpy(RECORD(k) + f.OFF, bytes, n < f.SPAN ? n : f.SPAN);
  std::memset(MARKS(k) + f.OFF, 1, f.SPAN);
}

void put_text(const RECKIND &k, const FIELD &f, std::string_view t) {
  uint8_t b[256];
  std::size_t n = t.size() < f.SIZE ? t.size() : f.SIZE;
  b[0] = static_cast<uint8_t>(n);
  std::memcpy(b + 1, t.data(), n);
  put_field(k, f, b, n + 1);
}

void put_number(const RECKIND &k, const FIELD &f, uint32_t v) {
  if (f.K == WORD) {
    auto w = static_cast<uint16_t>(v);
    put_field(k, f, &w, sizeof w);
  } else {
    auto b = static_cast<uint8_t>(v);
    put_field(k, f, &b, 1);
  }
}

std::string_view text_of(const RECKIND &k, const FIELD &f) {
  const uint8_t *p = RECORD(k) + f.OFF;
  return {reinterpret_cast<const char *>(p + 1), p[0] < f.SIZE ? p[0] : f.SIZE};
}

uint32_t number_of(const RECKIND &k, const FIELD &f) {
  const uint8_t *p = RECORD(k) + f.OFF;
  if (f.K != WORD) return p[0];
  uint16_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
