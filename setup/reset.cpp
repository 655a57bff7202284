// The game reset: deletes the player data, one progress row per group.
// Failures are silent; every attempt still shows its dot.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "console.h"
#include "resetset.h"
#include "setup.h"

static void DOT() {
  WRITE('.');
  FLUSHSOON();
}

// Each entry is deleted through the directory handle by the name the
// listing gave, the moment the listing gives it.
static void SEARCH(std::string_view label, const char *pattern) {
  WRITE(label);
  if (DIR *d = opendir(".")) {
    int fd = dirfd(d);
    while (dirent *e = readdir(d)) {
      if (!RESETQUALIFIES(fd, e, pattern)) continue;
      unlinkat(fd, e->d_name, 0);
      DOT();
    }
    closedir(d);
  }
  WRITE("] ");
  WRITELN("Done!");
}

void RESETALL() {
  CLRSCR();
  WRITE("Removing User files [  ]");
  unlink(RESETFIXED[0]);
  GOTOXY(22, 1);
  DOT();
  unlink(RESETFIXED[1]);
  DOT();
  WRITELN("] Done");
  WRITE("Removing E-Mails [   ]");
  unlink(RESETFIXED[2]);
  GOTOXY(19, 2);
  DOT();
  for (int k = 3; k < 6; k++) {
    unlink(RESETFIXED[k]);
    DOT();
  }
  WRITE("] ");
  WRITELN("Done!");
  SEARCH("Removing News Files [", RESETPATTERNS[0]);
  SEARCH("Removing No Play Files [", RESETPATTERNS[1]);
  SEARCH("Removing Cities files [", RESETPATTERNS[2]);
  KEEPOUTPUT();  // the finished rows go out with the menu that follows
}
