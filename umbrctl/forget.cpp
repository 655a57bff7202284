// forget: the files that past resets kept, removed for good, and the room
// that gave back. It changes no record, so it takes no change number; the
// journal's folder must still be one to trust, and no link is followed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ctl.h"
#include "journal.h"
#include "resetkeep.h"

namespace {

std::string numbers_text(const std::vector<long> &v) {
  std::string s;
  for (long n : v) s += (s.empty() ? "" : ", ") + std::to_string(n);
  return s.empty() ? "none" : s;
}

// "12288 bytes (12 KiB)", or the bytes alone where that says it all.
std::string room_text(unsigned long long bytes) {
  std::string exact = std::to_string(bytes).append(bytes == 1 ? " byte" : " bytes");
  return bytes < 1024 ? exact : exact.append(" (").append(human_size(bytes)).append(")");
}

// Each number asked for must be a kept reset: exit_ok, or exit_usage, told.
int check_asked(const std::vector<long> &asked, const std::vector<long> &kept) {
  bool bad = false;
  for (long n : asked)
    if (!std::binary_search(kept.begin(), kept.end(), n)) {
      report_error(exit_usage, std::to_string(n) + ": no kept reset; the kept ones are: " + numbers_text(kept));
      bad = true;
    }
  return bad ? report_error(exit_usage, "nothing removed") : exit_ok;
}

}  // namespace

int cmd_forget(std::string &out, const std::vector<long> &asked) {
  int dir = keep_open();
  if (dir < 0 && errno == ENOENT) {
    if (!asked.empty()) return check_asked(asked, {});
    return report_error(exit_ok, "no reset is kept");
  }
  if (dir < 0) {
    int err = errno;
    struct stat st;
    if (lstat(journal_dir, &st) == 0 && S_ISLNK(st.st_mode))
      return report_error(exit_file, named(journal_dir) + ": a symbolic link, not the journal's own folder; nothing removed");
    return report_error(exit_file, err, named(journal_dir) + ": ",
                        err == EPERM ? " (it is writable by others); nothing removed" : "; nothing removed");
  }
  std::vector<long> kept;
  if (keep_list(dir, kept) != 0) {
    int err = errno;
    close(dir);
    return report_error(exit_file, err, named(journal_dir) + ": cannot list: ", "; nothing removed");
  }
  if (int status = check_asked(asked, kept)) {
    close(dir);
    return status;
  }
  std::vector<long> gone = asked.empty() ? kept : asked;
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  if (gone.empty()) report_error(exit_ok, "no reset is kept");
  int status = exit_ok;
  unsigned long long total = 0;
  for (long n : gone) {
    unsigned long long freed = 0;
    if (keep_remove(dir, n, freed) != 0) {
      int err = errno;
      status = report_error(exit_file, err, named(std::string(journal_dir).append("/").append(keep_name(n))) + ": ",
                            "; what could be removed is gone");
    }
    out += "reset " + std::to_string(n) + ": " + room_text(freed) + "\n";
    total += freed;
  }
  close(dir);
  if (!gone.empty()) out += "freed " + room_text(total) + "\n";
  return status;
}
