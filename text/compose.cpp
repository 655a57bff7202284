// The composition table: generated from Unicode's canonical composition
// (NFC) by tests/compose_gen, which the test Compose.TableIsNfc checks.
#include "compose.h"

#include <algorithm>
#include <iterator>

namespace {
struct composition {
  uint32_t first, mark;
  unsigned char b;
};
#include "compose_table.h"
}  // namespace

int cp437_compose(uint32_t first, uint32_t mark) {
  // The binary search needs compositions sorted by first, then mark; the 0 given for b is ignored
  // by the comparison.
  auto at = std::lower_bound(std::begin(compositions), std::end(compositions), composition{first, mark, 0},
                             [](const composition &a, const composition &b) {
                               return a.first != b.first ? a.first < b.first : a.mark < b.mark;
                             });
  // The search may stop at a greater pair or at the end, so equality is still tested.
  return at != std::end(compositions) && at->first == first && at->mark == mark ? at->b : -1;
}

bool cp437_mark(uint32_t cp) {
  // Mark 0 means first stands alone, so cp 0 is no mark; ordered by first, the table needs a full
  // scan here.
  return cp && std::any_of(std::begin(compositions), std::end(compositions),
                           [&](const composition &c) { return c.mark == cp; });
}
