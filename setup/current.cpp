// The process-wide records: static storage, zero from the start and alive for
// the whole run.
#include "current.h"

#include <cstring>

// Stores field values in the records and reads them back, finding each record and its marks by the
// kind's id. Edits made by put_text and put_number end in put_field, which sets bytes and marks
// together.
TCONFIGREC CFG;
TMAINTREC MAINTCFG;
TCFG3REC CFG3;
TLOCKFILE LOCKFILE;
int16_t I;
journal journaled = {.program = "umbrsetup", .command = "start"};
uint8_t cfg_mark[sizeof(TCONFIGREC)];
uint8_t maint_mark[sizeof(TMAINTREC)];
uint8_t cfg3_mark[sizeof(TCFG3REC)];

// A new rec_id needs a case here and in marks_of: callers use the pointer untested.
static uint8_t *record(const rec_kind &k) {
  switch (k.id) {
    case rec_id::node: return reinterpret_cast<uint8_t *>(&CFG);
    case rec_id::game: return reinterpret_cast<uint8_t *>(&CFG3);
    case rec_id::maint: return reinterpret_cast<uint8_t *>(&MAINTCFG);
  }
  return nullptr;
}

static uint8_t *marks_of(const rec_kind &k) {
  switch (k.id) {
    case rec_id::node: return cfg_mark;
    case rec_id::game: return cfg3_mark;
    case rec_id::maint: return maint_mark;
  }
  return nullptr;
}

void put_field(const rec_kind &k, const field_def &f, const void *bytes, std::size_t n) {
  std::memcpy(record(k) + f.off, bytes, n < f.span ? n : f.span);
  std::memset(marks_of(k) + f.off, 1, f.span);
}

void put_text(const rec_kind &k, const field_def &f, std::string_view t) {
  // Room for the length byte and 255 characters; 100 characters for a field of size 80 store 80
  // and pass on 81 bytes.
  uint8_t b[256];
  std::size_t n = t.size() < f.size ? t.size() : f.size;
  b[0] = static_cast<uint8_t>(n);
  std::memcpy(b + 1, t.data(), n);
  put_field(k, f, b, n + 1);
}

void put_number(const rec_kind &k, const field_def &f, uint32_t v) {
  if (f.kind == field_kind::word) {
    auto w = static_cast<uint16_t>(v);
    put_field(k, f, &w, sizeof w);
  } else {
    // 300 is stored as 44.
    auto b = static_cast<uint8_t>(v);
    put_field(k, f, &b, 1);
  }
}

// The view points into the live record, so a later edit or reload changes what it shows.
std::string_view text_of(const rec_kind &k, const field_def &f) {
  const uint8_t *p = record(k) + f.off;
  return {reinterpret_cast<const char *>(p + 1), text_len(p[0], f.size)};
}

uint32_t number_of(const rec_kind &k, const field_def &f) {
  const uint8_t *p = record(k) + f.off;
  if (f.kind != field_kind::word) return p[0];
  uint16_t w;
  // Copied bytewise, so the word's offset needs no alignment.
  std::memcpy(&w, p, sizeof w);
  return w;
}
