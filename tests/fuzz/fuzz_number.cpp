// The number entry rule against a reference built on std::from_chars.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app.h"

static bool Reference(std::string_view s, bool &neg, uint64_t &v) {
  std::size_t k = s.find_first_not_of(" \t");
  if (k == std::string_view::npos) return false;
  s.remove_prefix(k);
  neg = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  int base = 10;
  if (!s.empty() && (s[0] == '$' || s[0] == '%')) {
    base = s[0] == '$' ? 16 : 2;
    s.remove_prefix(1);
  }
  if (s.empty() || s[0] == '+' || s[0] == '-') return false;
  auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  return err == std::errc() && end == s.data() + s.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (size > 255) return 0;  // read line gives at most 255 characters
  std::string_view s(reinterpret_cast<const char *>(data), size);
  bool neg = false;
  uint64_t v = 0;
  bool ok = Reference(s, neg, v);
  uint32_t want_u = ok && !neg && v <= 0xFFFFFFFFu ? static_cast<uint32_t>(v) : 0;
  // Range first: a magnitude of 2^63 or more cannot be negated as int64_t.
  int32_t want_s = 0;
  if (ok && v <= (neg ? 0x80000000u : 0x7FFFFFFFu))
    want_s = static_cast<int32_t>(neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
  if (num_unsigned(s) != want_u || num_signed(s) != want_s) std::abort();
  return 0;
}
