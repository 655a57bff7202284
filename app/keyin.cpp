#include "app.h"
#include "console.h"

int key_of_set(int k, std::string_view set) {
  if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
  return k > 0 && k < 128 && set.find(static_cast<char>(k)) != std::string_view::npos ? k : 0;
}

// Every key outside the set is dropped without a trace, so that the screen
// is not painted again for it.
int keyin(std::string_view set) {
  for (;;)
    if (int k = key_of_set(READKEY(), set)) return k;
}
