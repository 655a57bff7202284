// The command's journal: checked before anything is written, so that a
// change is never made where it cannot be recorded, and told after, where
// an append still failed (what only a write finds: no room, an I/O error).
#include <cerrno>
#include <cstring>

#include "ctl.h"

// A command may write thousands of files in one change: the journal stays
// open between their appends, and is closed when the command is done.
journal journaled = {.program = "umbrctl", .hold = true};

int journal_ready() {
  std::string why;
  const char *at;
  if (journaled.off || journal_check(why, at) == 0) return exit_ok;
  int err = errno;
  std::string msg = journal_dir;
  msg.append(": the journal's folder ");
  if (at != journal_dir) msg.append(at + std::strlen(journal_dir) + 1).append(" ");
  msg.append(why).append(": ");
  return report_error(exit_file, err, msg, "; nothing written (--no-journal writes without the journal)");
}

int journal_done(int status) {
  journal_release(journaled);
  if (journaled.unrecorded.empty()) return status;
  std::string list;
  for (const std::string &u : journaled.unrecorded) list.append(list.empty() ? "" : ", ").append(named(u));
  std::string msg = journal_file;
  msg.append(": ");
  std::string after = "; the changes to ";
  after.append(list).append(" were written but went unrecorded");
  if (journaled.change) after.append(" (change ").append(std::to_string(journaled.change)).append(")");
  report_error(exit_file, journaled.err, msg, after);
  return exit_file;
}
