// The game reset: deletes the player data, one progress row per group.
// Failures are silent; every attempt still shows its dot.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "console.h"
#include "match.h"
#include "setup.h"

static void DOT() {
  WRITE('.');
  FLUSHSOON();
}

// Each entry is judged and deleted through the directory handle by the name
// the listing gave: a link counts by what it names and goes itself, a
// dangling one is passed over.
static void SEARCH(std::string_view label, const char *pattern) {
  WRITE(label);
  if (DIR *d = opendir(".")) {
    int fd = dirfd(d);
    while (dirent *e = readdir(d)) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..") || !MATCH(pattern, e->d_name)) continue;
      // Only a link can name nothing: any other entry qualifies as listed.
      struct stat st;
      bool link = e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
      if (link && fstatat(fd, e->d_name, &st, 0) != 0) continue;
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
  unlink("users.dat");
  GOTOXY(22, 1);
  DOT();
  unlink("users.idx");
  DOT();
  WRITELN("] Done");
  WRITE("Removing E-Mails [   ]");
  unlink("email.jdt");
  GOTOXY(19, 2);
  DOT();
  for (const char *name : {"email.jdx", "email.jhr", "email.jlr"}) {
    unlink(name);
    DOT();
  }
  WRITE("] ");
  WRITELN("Done!");
  SEARCH("Removing News Files [", "*.nws");
  SEARCH("Removing No Play Files [", "*.npl");
  SEARCH("Removing Cities files [", "cities?.dat");
  KEEPOUTPUT();  // the finished rows go out with the menu that follows
}
