// The key decoder over any byte stream: it always ends, consumes the input,
// and gives only keys from 0 to 255. The first byte picks the charset and
// whether the bytes come from a terminal; a 0xFF byte in the stream stands
// for a pause.
#include <cstdint>
#include <cstdlib>

#include "console.h"

namespace {
struct Stream {
  const uint8_t *p;
  std::size_t n, pos;
};

int Next(void *ctx, int wait_ms) {
  auto *s = static_cast<Stream *>(ctx);
  while (s->pos < s->n && s->p[s->pos] == 0xFF) {
    s->pos++;
    if (wait_ms >= 0) return key_none;
  }
  if (s->pos == s->n) return wait_ms >= 0 ? key_none : key_end;
  return s->p[s->pos++];
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  Stream s{data + 1, size - 1, 0};
  key_dec d;
  d.cs = static_cast<charset>(data[0] % 4);
  d.term = data[0] & 4;
  d.field = data[0] & 8;
  d.mouse = data[0] & 16;
  std::size_t calls = 0;
  for (;;) {
    int k = decode_key(d, Next, &s);
    if (k == key_end) break;
    if (k == key_paste && (d.paste.empty() || d.paste.size() > 256)) std::abort();
    if (k != key_none && k != key_paste && k != key_mark && (k < 0 || k > 255)) std::abort();
    if (++calls > 2 * size + 2) std::abort();  // every call must make progress
  }
  if (s.pos != s.n) std::abort();
  return 0;
}
