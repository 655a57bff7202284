// The door file directory, created level by level (whether it exists:
// doordir.h). umbrctl makes the directory of a reset's backup the same way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "doordir.h"

// A level is entered, or made and entered; made gets it when it is new. A
// level that is there but cannot be entered is no failure here: the level
// below it then fails to be made, and that failure is the one given back.
static int enter(const std::string &prefix, std::vector<std::string> &made) {
  if (chdir(prefix.c_str()) == 0) return 0;
  if (mkdir(prefix.c_str(), 0777) != 0) return errno == EEXIST ? 0 : -1;
  made.push_back(prefix);
  return chdir(prefix.c_str()) == 0 ? 0 : -1;
}

// Every directory on the way is entered, or created and entered; one that can
// be neither is passed over, and those below it then fail as well. The start
// is held open, not by name, so that the way back works even when its name
// has gone; without it a walk that must come back does not start.
int FCREATEDIR(std::string_view target, bool stay, std::vector<std::string> &made) {
  if (target.find('\0') != std::string_view::npos) {
    errno = EINVAL;
    return -1;
  }
  std::string dir(target);
  if (dir.empty() || dir.back() != '/') dir += '/';
  bool relative = dir[0] != '/';
  int start = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (start < 0) start = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (start < 0 && (stay || relative)) return -1;
  int err = 0;
  // An absolute path's first "/" is the root itself; a relative one starts
  // with its first component, each prefix taken from the starting directory.
  for (std::size_t p = dir.find('/', relative ? 0 : 1); p != std::string::npos;
       p = dir.find('/', p + 1)) {
    if (relative && fchdir(start) != 0) {
      if (!err) err = errno;
      break;
    }
    if (enter(dir.substr(0, p), made) != 0 && !err) err = errno;
  }
  if (start >= 0) {
    if (stay && fchdir(start) != 0) {}  // a directory handle: nothing left to try
    close(start);
  }
  if (!err) return 0;
  errno = err;
  return -1;
}

void FCREATEDIR(std::string_view target, bool stay) {
  int saved = errno;
  std::vector<std::string> made;
  FCREATEDIR(target, stay, made);
  errno = saved;
}
