/*
 * Paints a question whose capital letter marks what Enter gives, then turns one key into the
 * answer.
 */
#include "app.h"
#include "console.h"

void yes_no_question(std::string_view question, bool deflt) {
  write_text(question);
  write_text(deflt ? " [Y/n]? " : " [y/N]? ");
}

bool IYESNO(std::string_view question, bool deflt) {
  yes_no_question(question, deflt);
  int k = keyin("\r\x1bNY");
  return k == '\r' ? deflt : k == 'Y';
}
