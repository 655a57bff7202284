#include "app.h"
#include "console.h"

bool IYESNO(std::string_view question, bool deflt) {
  write_text(question);
  write_text(deflt ? " [Y/n]? " : " [y/N]? ");
  int k = keyin("\r\x1bNY");
  return k == '\r' ? deflt : k == 'Y';
}
