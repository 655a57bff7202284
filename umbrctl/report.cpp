// Failures told on standard error, with the exit status given back.
#include <cstdio>

#include "ctl.h"

int report_error(int status, const std::string &msg) {
  if (!quiet) std::fprintf(stderr, "umbrctl: %s\n", msg.c_str());
  return status;
}

int report_error(int status, int err, const std::string &msg, const std::string &after) {
  std::string text = msg;
  text.append(errno_text(err));
  text.append(after);
  return report_error(status, text);
}
