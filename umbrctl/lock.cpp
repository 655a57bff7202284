// lock: the table rebuilt as umbrsetup's L does it, by the same code, with
// the same error numbers; here a failure is a message and status 3.
#include "ctl.h"
#include "locktable.h"

int CMD_LOCK() {
  TLOCKFILE t{};
  LOCKFAULT f;
  for (int n = 0; n < LOCKNODES; n++)
    if (LOCKPROBE(n, t.LOCKED[n], f) != 0) {
      int err = errno;
      ERR(f.name + ": " + f.op + ": " + ERRNOTEXT(err));
      return EXIT_FILE;
    }
  HOLDSIGNALS(true);
  int saved = LOCKSAVE(t, f);
  int err = errno;
  HOLDSIGNALS(false);
  if (saved != 0) {
    ERR(f.name + ": " + f.op + ": " + ERRNOTEXT(err));
    return EXIT_FILE;
  }
  return EXIT_OK;
}
