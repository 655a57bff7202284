// reset: the game reset's files, found by the same rules as umbrsetup's R.
// A directory among them is left out: neither program can delete one.
//
// The files are kept in the journal's reset-N folder, as umbrsetup's R
// keeps them, so that an undo can bring them back; a file that cannot be
// renamed there is deleted, and said so. Without the journal they are
// deleted, and nothing is kept.
//
// With a backup it is all or nothing: what can be seen before the first
// move (a name taken in DIR, a directory that cannot be written, too
// little room) stops it with nothing moved, and a move that fails later
// takes back the ones before it, so the game is either reset or back; a
// file that came back as a copy is told, with what the copy could not keep.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ctl.h"
#include "doordir.h"
#include "journal.h"
#include "resetkeep.h"
#include "resetset.h"

namespace {

bool not_dir(const char *name) {
  struct stat st;
  return lstat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

// The files, in the order the reset takes them: exit_ok, or exit_file,
// told, when the directory cannot be listed: then nothing is touched.
int reset_files(std::vector<std::string> &v) {
  for (const char *name : reset_fixed)
    if (not_dir(name)) v.push_back(name);
  for (const char *pattern : reset_patterns) {
    DIR *d = opendir(".");
    if (!d) {
      int err = errno;
      return report_error(exit_file, err, here() + ": cannot list: ", "; nothing reset");
    }
    int fd = dirfd(d);
    for (;;) {
      errno = 0;
      dirent *e = readdir(d);
      if (!e) break;
      if (reset_qualifies(fd, e, pattern) && not_dir(e->d_name)) v.push_back(e->d_name);
    }
    int err = errno;
    closedir(d);
    if (err) return report_error(exit_file, err, here() + ": cannot list: ", "; nothing reset");
  }
  return exit_ok;
}

// The file steps below return 0, or -1 with errno. This one gives err as
// errno after the clean-up that may have changed it.
int fail_with(int err) {
  errno = err;
  return -1;
}

// Each directory of the path that is missing, made as umbrsetup makes a
// door path's; the ones made are kept in made, so that a refusal can take
// them away again. The path must then be a directory.
int make_dirs(const std::string &dir, std::vector<std::string> &made) {
  if (FCREATEDIR(dir, true, made) != 0) return -1;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return -1;
  return S_ISDIR(st.st_mode) ? 0 : fail_with(ENOTDIR);
}

void unmake_dirs(const std::vector<std::string> &made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
}

std::string dir_of(const std::string &path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Into place without replacing what may have come there meanwhile.
int place(const std::string &from, const std::string &to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (link(from.c_str(), to.c_str()) != 0) return -1;  // a file system without the flag
  unlink(from.c_str());
  return 0;
}

int sync_dir(const std::string &dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int err = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return err ? fail_with(err) : 0;
}

int copy_bytes(int in, int out) {
  char buf[65536];
  for (;;) {
    ssize_t r = read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return 0;
    for (ssize_t done = 0; done < r;) {
      ssize_t w = write(out, buf + done, static_cast<std::size_t>(r - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return -1;
      done += w;
    }
  }
}

// What a move kept of a file: a copy is a new file, which only root can
// give any owner; anyone can give it a group of their own.
struct moved {
  bool copied = false, owner = true, group = true;
};

// Across file systems a rename cannot move: the file is copied to a
// temporary name beside its destination, with its mode, times and owner and
// group (all of them for root, the group where the user is in it), synced,
// renamed into place, and only then is the original removed. Killed
// half-way, it leaves at most the temporary file: never a cut copy under
// the real name, never a lost original. step says what failed.
int carry(const std::string &from, const std::string &to, std::string &step, moved &kept) {
  struct stat st, got {};
  step = "read";
  if (lstat(from.c_str(), &st) != 0) return -1;
  std::string dir = dir_of(to), tmp = dir + "/.umbrctl-" + std::to_string(getpid()) + ".tmp";
  bool root = geteuid() == 0;
  const timespec times[2] = {st.st_atim, st.st_mtim};
  int err = 0;
  if (S_ISLNK(st.st_mode)) {
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    ssize_t n = readlink(from.c_str(), target.data(), target.size());
    if (n < 0) return -1;
    target.resize(static_cast<std::size_t>(n));
    step = "copy";
    if (symlink(target.c_str(), tmp.c_str()) != 0) return -1;
    // Another user's copy may have to stay in the user's group: a roll-back tells it.
    int owned = root ? lchown(tmp.c_str(), st.st_uid, st.st_gid) : lchown(tmp.c_str(), static_cast<uid_t>(-1), st.st_gid);
    if (owned != 0 && root) err = errno;
    if (!err && utimensat(AT_FDCWD, tmp.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) err = errno;
    if (!err && lstat(tmp.c_str(), &got) != 0) err = errno;
  } else if (S_ISREG(st.st_mode)) {
    int in = open(from.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (in < 0) return -1;
    step = "copy";
    int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    if (out < 0) {
      err = errno;
      close(in);
      return fail_with(err);
    }
    err = copy_bytes(in, out) == 0 ? 0 : errno;
    close(in);
    int owned = err ? 0 : root ? fchown(out, st.st_uid, st.st_gid) : fchown(out, static_cast<uid_t>(-1), st.st_gid);
    if (owned != 0 && root) err = errno;
    if (!err && fchmod(out, st.st_mode & 07777) != 0) err = errno;
    if (!err && futimens(out, times) != 0) err = errno;
    if (!err && fstat(out, &got) != 0) err = errno;
    if (!err && fsync(out) != 0) step = "sync", err = errno;
    if (close(out) != 0 && !err) err = errno;
  } else {
    return fail_with(EXDEV);  // a pipe or a device: the pre-check refuses those
  }
  if (!err) {
    step = "rename";
    err = place(tmp, to) == 0 ? 0 : errno;
  }
  if (err) {
    unlink(tmp.c_str());
    return fail_with(err);
  }
  sync_dir(dir);
  step = "remove the original";
  if (unlink(from.c_str()) != 0) {
    err = errno;
    unlink(to.c_str());  // the original stays: the move did not happen
    return fail_with(err);
  }
  kept = {true, got.st_uid == st.st_uid, got.st_gid == st.st_gid};
  return 0;
}

// One file moved, by rename or by a carry; the step that failed.
int move_file(const std::string &from, const std::string &to, std::string &step, moved &kept) {
  step = "rename";
  kept = {};
  if (place(from, to) == 0) return 0;
  return errno == EXDEV ? carry(from, to, step, kept) : -1;
}

// What a roll-back brought back, truthfully: a file copied back is a new
// file, and its owner or group may be the user's own now.
std::string came_back(const std::vector<std::pair<std::string, moved>> &back) {
  std::string copies, lost;
  bool owner = false, group = false;
  for (auto &[f, m] : back) {
    if (!m.copied) continue;
    copies += (copies.empty() ? "" : ", ") + named(f);
    if (!m.owner || !m.group) lost += (lost.empty() ? "" : ", ") + named(f);
    owner |= !m.owner;
    group |= !m.group;
  }
  if (copies.empty()) return "nothing moved: the game is as it was";
  std::string msg = "nothing moved: " + copies + " came back as new copies, with their bytes, modes and modification times";
  if (lost.empty()) return msg + ", owners and groups";
  return msg + "; the " + (owner && group ? "owner and group" : owner ? "owner" : "group") + " of " + lost +
         " could not be kept: " + (owner && group ? "they are" : "it is") + " this user's now";
}

// A name in DIR as the messages give it.
std::string into(const std::string &dir, const std::string &f) { return dir + "/" + f; }

// What can be seen before the first move: exit_ok, or the status of a
// refusal, told, with nothing moved.
int pre_check(const std::vector<std::string> &files, const std::string &dir) {
  if (faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    int err = errno;
    return report_error(exit_file, err, here() + ": the files cannot be moved out of it: ", "; nothing moved");
  }
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    int err = errno;
    return report_error(exit_file, err, named(dir) + ": cannot be written: ", "; nothing moved");
  }
  struct stat cwd, there;
  if (stat(".", &cwd) != 0 || stat(dir.c_str(), &there) != 0) {
    int err = errno;
    return report_error(exit_file, err, named(dir) + ": ", "; nothing moved");
  }
  if (cwd.st_dev == there.st_dev) return exit_ok;
  // Another file system: every file is copied, so it needs room for all.
  unsigned long long need = 0;
  for (auto &f : files) {
    struct stat st;
    if (lstat(f.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      return report_error(exit_usage, named(f) + ": neither a file nor a link, and " + named(dir) +
                                          " is on another file system; nothing moved");
    need += static_cast<unsigned long long>(st.st_blocks) * 512 + 4096;
  }
  struct statvfs fs;
  if (statvfs(dir.c_str(), &fs) != 0) {
    int err = errno;
    return report_error(exit_file, err, named(dir) + ": ", "; nothing moved");
  }
  unsigned long long room = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
  if (room < need || (fs.f_files && fs.f_favail < files.size()))
    return report_error(exit_file, named(dir) + ": another file system, with " + std::to_string(room) + " bytes free for " +
                                       std::to_string(files.size()) + " files of " + std::to_string(need) +
                                       " bytes; nothing moved");
  return exit_ok;
}

// Every name taken in DIR is told, not just the first: nothing moves over
// an old backup. False when any is.
bool names_free(const std::vector<std::string> &files, const std::string &dir) {
  bool taken = false;
  for (auto &f : files) {
    struct stat st;
    if (lstat(into(dir, f).c_str(), &st) == 0) {
      report_error(exit_usage, named(into(dir, f)) + ": already there");
      taken = true;
    }
  }
  if (taken) report_error(exit_usage, "nothing moved");
  return !taken;
}

// After a move out failed at the count'th file, the ones moved before it
// are brought back, each told that cannot be; out is what each move out
// kept. When all came back, DIR's new directories go too.
void roll_back(const std::vector<std::string> &files, const std::string &dir, std::size_t count,
               const std::vector<moved> &out, const std::vector<std::string> &made) {
  std::vector<std::string> stuck;
  std::vector<std::pair<std::string, moved>> back;
  moved kept;
  for (std::size_t j = 0; j < count; j++) {
    std::string failed;
    if (move_file(into(dir, files[j]), files[j], failed, kept) != 0) {
      int err = errno;
      report_error(exit_file, err, named(into(dir, files[j])) + " -> " + named(files[j]) + ": " + failed + ": ");
      stuck.push_back(files[j]);
    } else {
      back.push_back({files[j], {kept.copied || out[j].copied, kept.owner && out[j].owner, kept.group && out[j].group}});
    }
  }
  if (stuck.empty()) {
    unmake_dirs(made);
    report_error(exit_file, came_back(back));
    return;
  }
  std::string list;
  for (auto &f : stuck) list += (list.empty() ? "" : ", ") + named(f);
  report_error(exit_file,
               "the roll-back failed: " + list + " stay in " + named(dir) + "; every other file is in its place");
}

// Each file moved into DIR in turn, signals held; at the first that fails,
// the ones before it go back.
int move_all(const std::vector<std::string> &files, const std::string &dir, const std::vector<std::string> &made) {
  hold_signals(true);
  std::string step;
  int err = 0;
  moved kept;
  std::vector<moved> out;  // what the way out kept, which the way back cannot restore
  for (std::size_t i = 0; i < files.size() && !err; i++) {
    if (move_file(files[i], into(dir, files[i]), step, kept) == 0) {
      out.push_back(kept);
      continue;
    }
    err = errno;
    report_error(exit_file, err, named(files[i]) + " -> " + named(into(dir, files[i])) + ": " + step + ": ",
                 "; moving back the " + std::to_string(i) + " moved before it");
    roll_back(files, dir, i, out, made);
  }
  hold_signals(false);
  return err ? exit_file : exit_ok;
}

// A change number for the reset, taken before its first write: exit_ok,
// or exit_file, told, with nothing done.
int number_reset() {
  journal_next(journaled);
  if (journaled.off || journal_take(journaled) == 0) return exit_ok;
  int err = errno;
  return report_error(exit_file, err, named(journal_file) + ": no change number could be taken: ", "; nothing reset");
}

// The reset's line, once its files are where they went. An append that
// fails is told with the command's other unrecorded changes, at its end.
int record_reset(const std::string &folder, const std::vector<reset_moved> &files) {
  if (!files.empty()) journal_append(journaled, journal_reset(journaled, folder, files), "the reset");
  return exit_ok;
}

int backup_files(const std::vector<std::string> &files, const std::string &dir) {
  if (!names_free(files, dir)) return exit_usage;
  std::vector<std::string> made;
  if (make_dirs(dir, made) != 0) {
    int err = errno;
    unmake_dirs(made);
    return report_error(exit_file, err, named(dir) + ": ", "; nothing moved");
  }
  // The number comes last before the first move, so that a refusal
  // leaves nothing behind, not even the journal's folder.
  int status = pre_check(files, dir);
  if (!status) status = number_reset();
  if (status) {
    unmake_dirs(made);
    return status;
  }
  if ((status = move_all(files, dir, made))) return status;
  std::vector<reset_moved> went;
  for (auto &f : files) went.push_back({f, into(dir, f)});
  return record_reset(dir, went);
}

// Each file into a new reset-N folder, or deleted where it cannot be
// renamed there (told); the journal's line; then the oldest folders
// beyond the last few go.
int keep_files(const std::vector<std::string> &files) {
  if (int status = number_reset()) return status;
  long n = journaled.change;
  int dir = keep_open(), folder = dir < 0 ? -1 : keep_make(dir, n);
  if (folder < 0) {
    int err = errno;
    if (dir >= 0) close(dir);
    std::string where = dir < 0 ? journal_dir : std::string(journal_dir).append("/").append(keep_name(n));
    return report_error(exit_file, err, named(where) + ": ", "; nothing reset");
  }
  int status = exit_ok;
  std::vector<reset_moved> went;
  hold_signals(true);
  for (auto &f : files) {
    kept k = keep_move(AT_FDCWD, f.c_str(), DT_REG, folder);
    int err = errno;
    if (k == kept::moved) went.push_back({f, keep_path(n, f)});
    if (k == kept::deleted) {
      went.push_back({f, ""});
      report_error(exit_ok, err, named(f) + ": could not be kept: ", "; deleted");
    }
    if (k == kept::failed) status = report_error(exit_file, err, named(f) + ": ");
  }
  bool any = std::any_of(went.begin(), went.end(), [](const reset_moved &m) { return !m.to.empty(); });
  close(folder);
  if (!any) unlinkat(dir, keep_name(n).c_str(), AT_REMOVEDIR);
  std::string kept_in = any ? std::string(journal_dir).append("/").append(keep_name(n)) : "";
  if (int st = record_reset(kept_in, went)) status = st;
  hold_signals(false);
  if (any) keep_prune(dir);
  close(dir);
  return status;
}

}  // namespace

int cmd_reset(std::string &out, bool dry, bool yes, const std::string *backup) {
  std::vector<std::string> files;
  if (int status = reset_files(files)) return status;
  // Removing a file, or moving it out, needs the right to write the
  // directory, not the file's own: the one refusal that a dry run can
  // foresee, told as the real run tells it.
  bool shut = !files.empty() && faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0;
  if (dry && shut) {
    int err = errno;
    return report_error(exit_file, err,
                        here() + (backup ? ": the files cannot be moved out of it: " : ": the files cannot be deleted from it: "),
                        backup ? "; nothing moved" : "; nothing deleted");
  }
  if (dry) {
    for (auto &f : files) out += named(f) + "\n";
    if (files.empty()) report_error(exit_ok, "no file to reset");
    return exit_ok;
  }
  if (!yes) {
    return report_error(exit_usage, "reset would " + std::string(backup ? "move " : "delete ") +
                                        std::to_string(files.size()) + (files.size() == 1 ? " file" : " files") +
                                        "; --dry-run lists them, --yes " + (backup ? "moves" : "deletes") + " them");
  }
  if (backup) return backup_files(files, *backup);
  // The one failure that can be seen first stops it: a directory whose
  // entries cannot be removed.
  if (!files.empty() && faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    int err = errno;
    return report_error(exit_file, err, here() + ": the files cannot be deleted from it: ", "; nothing deleted");
  }
  if (!journaled.off && !files.empty()) return keep_files(files);
  int status = exit_ok;
  hold_signals(true);
  for (auto &f : files)
    if (unlink(f.c_str()) != 0) {
      int err = errno;
      status = report_error(exit_file, err, named(f) + ": ");
    }
  hold_signals(false);
  return status;
}
