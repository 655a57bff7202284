/*
 * Converts typed text to 32-bit numbers: one parser yields sign and magnitude within the caller's
 * limit, and both callers turn its failure into 0, indistinguishable from a typed 0.
 */
#include "app.h"

// The magnitude and sign of a typed number, or false when it does not convert.
static bool parse(std::string_view s, uint64_t limit, bool &neg, uint64_t &val) {
  std::size_t k = 0;
  while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) k++;
  neg = false;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) neg = s[k++] == '-';
  unsigned base = 10;
  if (k < s.size() && (s[k] == '$' || s[k] == '%')) base = s[k++] == '$' ? 16 : 2;
  if (k == s.size()) return false;
  val = 0;
  for (; k < s.size(); k++) {
    char c = s[k];
    unsigned d = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                 : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                 : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                        : 99;
    if (d >= base) return false;
    val = val * base + d;
    // Checked after each digit, so val is at most 32 bits wide before the next multiply and cannot
    // wrap, however long the text.
    if (val > limit) return false;
  }
  return true;
}

int32_t num_signed(std::string_view text) {
  bool neg;
  uint64_t v;
  // The limit is 2^31, one above the largest positive value, so "-$80000000" converts while
  // "$80000000" gives 0 below.
  if (!parse(text, 0x80000000u, neg, v)) return 0;
  if (!neg && v > 0x7FFFFFFFu) return 0;
  return neg ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
}

uint32_t num_unsigned(std::string_view text) {
  bool neg;
  uint64_t v;
  if (!parse(text, 0xFFFFFFFFu, neg, v) || neg) return 0;
  return static_cast<uint32_t>(v);
}
