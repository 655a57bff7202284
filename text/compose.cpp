// The composition table: generated from Unicode's canonical composition
// (NFC) by tests/compose_gen, which the test Compose.TableIsNfc checks.
#include "compose.h"

#include <algorithm>
#include <iterator>

namespace {
struct COMPOSITION {
  uint32_t first, mark;
  unsigned char b;
};
#include "compose_table.h"
}  // namespace

int CP437_COMPOSE(uint32_t first, uint32_t mark) {
  auto at = std::lower_bound(std::begin(COMPOSITIONS), std::end(COMPOSITIONS), COMPOSITION{first, mark, 0},
                             [](const COMPOSITION &a, const COMPOSITION &b) {
                               return a.first != b.first ? a.first < b.first : a.mark < b.mark;
                             });
  return at != std::end(COMPOSITIONS) && at->first == first && at->mark == mark ? at->b : -1;
}

bool CP437_MARK(uint32_t cp) {
  return cp && std::any_of(std::begin(COMPOSITIONS), std::end(COMPOSITIONS),
                           [&](const COMPOSITION &c) { return c.mark == cp; });
}
