#include "app.h"
#include "console.h"

bool IYESNO(std::string_view question, bool deflt) {
  WRITE(question);
  WRITE(deflt ? " [Y/n]? " : " [y/N]? ");
  for (;;) {
    int k = READKEY();
    if (k >= 'a' && k <= 'z') k -= 32;
    if (k == 13) return deflt;
    if (k == 27 || k == 'N') return false;
    if (k == 'Y') return true;
  }
}
