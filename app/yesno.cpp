#include "app.h"
#include "console.h"

bool IYESNO(std::string_view question, bool deflt) {
  WRITE(question);
  WRITE(deflt ? " [Y/n]? " : " [y/N]? ");
  int k = KEYIN("\r\x1bNY");
  return k == '\r' ? deflt : k == 'Y';
}
