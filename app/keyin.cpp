#include "app.h"
#include "console.h"

// Letters count in either case; every key outside the set is dropped
// without a trace, so the screen is not painted again for it.
int keyin(std::string_view set) {
  for (;;) {
    int k = READKEY();
    if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
    if (k < 128 && set.find(static_cast<char>(k)) != std::string_view::npos) return k;
  }
}
