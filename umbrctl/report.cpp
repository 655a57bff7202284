// Failures told on standard error, with the exit status given back.
#include "ctl.h"

int report_error(int status, const std::string &msg) {
  report_error(msg);
  return status;
}

int report_error(int status, int err, const std::string &msg, const std::string &after) {
  std::string text = msg;
  text.append(errno_text(err));
  text.append(after);
  report_error(text);
  return status;
}
