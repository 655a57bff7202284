// The door file directory, created level by level (whether it exists: doordir.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "setup.h"

static bool enter(const std::string &prefix) {
  return chdir(prefix.c_str()) == 0 || (mkdir(prefix.c_str(), 0777) == 0 && chdir(prefix.c_str()) == 0);
}

// Every directory on the way is entered, or created and entered; one that can
// be neither is passed over, and those below it then fail as well. The start
// is held open, not by name, so that the way back works even when its name
// has gone; without it a walk that must come back does not start.
void FCREATEDIR(std::string_view target, bool stay) {
  if (target.find('\0') != std::string_view::npos) return;
  int saved = errno;
  std::string dir(target);
  if (dir.empty() || dir.back() != '/') dir += '/';
  bool relative = dir[0] != '/';
  int start = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (start < 0) start = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (start < 0 && (stay || relative)) {
    errno = saved;
    return;
  }
  // An absolute path's first "/" is the root itself; a relative one starts
  // with its first component, each prefix taken from the starting directory.
  for (std::size_t p = dir.find('/', relative ? 0 : 1); p != std::string::npos;
       p = dir.find('/', p + 1)) {
    if (relative && fchdir(start) != 0) break;
    enter(dir.substr(0, p));
  }
  if (start >= 0) {
    if (stay && fchdir(start) != 0) {}  // a directory handle: nothing left to try
    close(start);
  }
  errno = saved;
}
