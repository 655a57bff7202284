// lock: the table rebuilt as umbrsetup's L does it, by the same code, with
// the same error numbers; here a failure is a message and status 3.
#include "ctl.h"
#include "locktable.h"

int cmd_lock() {
  TLOCKFILE t{};
  lock_fault f;
  for (int n = 0; n < lock_nodes; n++)
    if (lock_probe(n, t.LOCKED[n], f) != 0) {
      int err = errno;
      return report_error(exit_file, err, f.name + ": " + f.op + ": ");
    }
  hold_signals(true);
  int lock = 0;
  int saved = lock_save(t, f, lock, &waited, &journaled);
  int err = errno;
  hold_signals(false);
  tell_lock_wait(lock_name, lock);
  if (saved != 0)
    return report_error(exit_file, err, f.name + ": " + f.op + ": ", f.torn ? "; the table may be part new, part old" : "");
  return exit_ok;
}
