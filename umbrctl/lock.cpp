// lock: the table rebuilt as umbrsetup's L does it, by the same code, with
// the same error numbers; here a failure is a message and status 3.
#include "ctl.h"
#include "locktable.h"

int CMD_LOCK() {
  TLOCKFILE t{};
  LOCKFAULT f;
  for (int n = 0; n < LOCKNODES; n++)
    if (!LOCKPROBE(n, t.LOCKED[n], f)) {
      ERR(f.name + ": " + f.op + ": " + ERRNOTEXT(f.err));
      return EXIT_FILE;
    }
  HOLDSIGNALS(true);
  bool ok = LOCKSAVE(t, f);
  HOLDSIGNALS(false);
  if (!ok) {
    ERR(f.name + ": " + f.op + ": " + ERRNOTEXT(f.err));
    return EXIT_FILE;
  }
  return EXIT_OK;
}
