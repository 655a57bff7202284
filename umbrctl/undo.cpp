// undo: whole changes taken back, the newest first, as one new change.
// Every file is checked first against what the journal says the change
// left there, each undo in turn over what the one before it would leave;
// only when all of it holds is anything written, through the same writers
// as every change, so that the undo is journaled and can be undone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "ctl.h"
#include "fileio.h"
#include "history.h"
#include "journal.h"
#include "locktable.h"
#include "putback.h"

namespace {

// A file as the undo found it, then as each step leaves it.
struct fstate {
  bool exists = false;
  std::string bytes;
};

// One thing to put back: a field's bytes, a whole file (a whole or lock
// line) or a reset's files.
struct step {
  long change;
  enum { field, whole, reset } what;
  std::string file;
  const rec_kind *kind = nullptr;
  const field_def *f = nullptr;
  std::vector<uint8_t> bytes;   // field: what goes back
  const jline *line = nullptr;  // whole, reset: the line taken back
  bool carried = false;         // a wfc kept beside a door type: no change of its own
  std::vector<uint8_t> expect = {};  // field: what it must hold under its lock when written
};

struct plan {
  const history *h = nullptr;
  std::vector<long> targets;
  std::map<std::string, fstate> files;
  std::map<std::string, bool> taken;  // a reset's names: whether each is there
  std::vector<step> steps;
  int status = exit_ok;
};

// No record, nor the lock table, is near this size: a file past it is not
// the one the journal knew.
constexpr std::size_t file_max = 1 << 20;

// A file's whole bytes, read under its shared lock: 0, or -1 with errno.
int read_whole(const std::string &name, fstate &s) {
  int fd = open(name.c_str(), O_RDONLY | open_flags);
  if (fd < 0) return errno == ENOENT ? (s = {}, 0) : -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = S_ISREG(st.st_mode) ? errno : EINVAL;
    close(fd);
    errno = err;
    return -1;
  }
  tell_lock_wait(name, rec_lock(fd, LOCK_SH, &waited) == 0 ? 0 : errno);
  s.exists = true;
  s.bytes.assign(file_max + 1, '\0');
  long got = read_all(fd, s.bytes.data(), s.bytes.size());
  int err = errno;
  close(fd);
  if (got < 0) {
    errno = err;
    return -1;
  }
  s.bytes.resize(static_cast<std::size_t>(got));
  return 0;
}

void refuse(plan &p, const std::string &msg) {
  report_error(exit_usage, msg);
  if (p.status == exit_ok) p.status = exit_usage;
}

// The file's state as the steps so far leave it; null when it cannot be
// read (told, status 3).
fstate *state(plan &p, const std::string &file) {
  auto it = p.files.find(file);
  if (it != p.files.end()) return &it->second;
  fstate s;
  if (read_whole(file, s) != 0) {
    int err = errno;
    report_error(exit_file, err, named(file) + ": cannot be read: ");
    p.status = exit_file;
    return nullptr;
  }
  return &(p.files[file] = std::move(s));
}

// The refusal of a field (or a whole file, field empty) that no longer
// holds what change k left there: the later change that touched it, or
// none of the two programs.
void changed(plan &p, long k, const std::string &file, const std::string &field) {
  long by = touched_since(*p.h, k, file, field, p.targets);
  std::string what = "change " + std::to_string(k) + ": " + named(file) + (field.empty() ? "" : ": " + field);
  refuse(p, what + (by ? ": changed since by change " + std::to_string(by)
                       : ": changed since by something other than umbrsetup and umbrctl"));
}

void unreadable_line(plan &p, long k) {
  refuse(p, "change " + std::to_string(k) + ": a line of the journal that undo cannot read");
}

void plan_field(plan &p, long k, const jline &l) {
  std::string file, fname = line_text(l, "field");
  int node;
  const rec_kind *kind = name_bytes(line_text(l, "file"), file) ? file_kind(file, node) : nullptr;
  const field_def *f = kind ? find_field(*kind, fname) : nullptr;
  std::vector<uint8_t> old, now;
  if (!f || !line_bytes(l, "old", old) || !line_bytes(l, "new", now) || old.size() != f->span || now.size() != f->span ||
      line_number(l, "at", -1) != static_cast<long>(f->off))
    return unreadable_line(p, k);
  fstate *s = state(p, file);
  if (!s) return;
  if (!s->exists || s->bytes.size() < kind->size || std::memcmp(s->bytes.data() + f->off, now.data(), f->span) != 0)
    return changed(p, k, file, fname);
  std::memcpy(s->bytes.data() + f->off, old.data(), f->span);
  p.steps.push_back({k, step::field, file, kind, f, old, nullptr, false, now});
}

// A whole file's line: the file must hold exactly what the change left
// (or be gone, where the change removed it).
void plan_whole(plan &p, long k, const jline &l) {
  std::string file;
  std::vector<uint8_t> old, now;
  long old_size = line_number(l, "old_size", -2);
  if (!name_bytes(line_text(l, "file"), file) || !line_bytes(l, "old", old) || !line_bytes(l, "new", now) || old_size < -1)
    return unreadable_line(p, k);
  // Only the files the programs write: a line that names any other path
  // (damaged, or written by someone who may write the journal) is no change
  // of theirs, and undo must not make or remove a file there.
  int node;
  if (line_text(l, "kind") == "lock" ? file != lock_name : !file_kind(file, node)) return unreadable_line(p, k);
  if (old_size >= 0 && old.size() < static_cast<std::size_t>(old_size))
    return refuse(p, "change " + std::to_string(k) + ": " + named(file) + ": its old length, " + std::to_string(old_size) +
                         " bytes, was not kept whole; it cannot be put back");
  fstate *s = state(p, file);
  if (!s) return;
  bool removed = line_flag(l, "removed");
  if (s->exists == removed || (!removed && s->bytes != std::string(now.begin(), now.end())))
    return changed(p, k, file, "");
  s->exists = old_size >= 0;
  s->bytes.assign(old.begin(), old.end());
  p.steps.push_back({k, step::whole, file, nullptr, nullptr, {}, &l});
}

// Whether a name is there now, as the steps so far leave it; -1 when it
// cannot be told (told, status 3).
int there(plan &p, const std::string &name) {
  auto it = p.taken.find(name);
  if (it != p.taken.end()) return it->second;
  struct stat st;
  if (lstat(name.c_str(), &st) == 0) return p.taken[name] = true;
  if (errno == ENOENT) return p.taken[name] = false;
  int err = errno;
  report_error(exit_file, err, named(name) + ": ");
  p.status = exit_file;
  return -1;
}

std::string dir_of(const std::string &name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

// A name in the data directory itself.
bool plain_name(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Whether to is where a reset keeps name: its own reset-N folder in the
// journal's folder. Files a reset moved elsewhere (--backup) are the
// sysop's to move back, and a line that names any other place is not
// followed.
bool kept_in(const std::string &folder, const std::string &name, const std::string &to) {
  std::string at = std::string(journal_dir) + "/reset-";
  if (folder.compare(0, at.size(), at) != 0 || folder.size() == at.size() || folder.size() > at.size() + 18) return false;
  for (std::size_t i = at.size(); i < folder.size(); i++)
    if (folder[i] < '0' || folder[i] > '9') return false;
  return to == folder + "/" + name;
}

// A reset's files go back by rename: each kept file must be where the
// reset put it, its name free, and both on one file system.
void plan_reset(plan &p, long k, const jline &l) {
  bool back = line_flag(l, "back");
  auto files = l.find("files");
  std::string folder;
  if (files == l.end() || !files->is_array() || !name_bytes(line_text(l, "folder"), folder)) return unreadable_line(p, k);
  std::string head = "change " + std::to_string(k) + ": ";
  for (const auto &f : *files) {
    std::string name, to;
    if (!f.is_object() || !name_bytes(line_text(f, "name"), name) || !name_bytes(line_text(f, "to"), to) ||
        !plain_name(name))
      return unreadable_line(p, k);
    if (!to.empty() && !kept_in(folder, name, to)) {
      refuse(p, head + named(name) + ": moved to " + named(to) + ", not kept by the reset; move it back by hand");
      continue;
    }
    if (to.empty()) {
      refuse(p, head + named(name) + ": deleted by the reset, not kept, so it cannot come back");
      continue;
    }
    const std::string &from = back ? name : to, &dest = back ? to : name;
    struct stat a, b;
    int src = there(p, from), dst = there(p, dest);
    if (src < 0 || dst < 0) continue;
    if (!src) refuse(p, head + named(from) + ": missing (forgotten, or moved since)");
    else if (dst) refuse(p, head + named(dest) + ": taken now; move it away first");
    else if (stat(dir_of(dest).c_str(), &b) != 0) refuse(p, head + named(dir_of(dest)) + ": missing");
    else if (lstat(from.c_str(), &a) == 0 && a.st_dev != b.st_dev)
      refuse(p, head + named(from) + ": on another file system than " + named(dir_of(dest)) + "; copy it back by hand");
    else p.taken[from] = false, p.taken[dest] = true;
  }
  p.steps.push_back({k, step::reset, {}, nullptr, nullptr, {}, &l});
}

// A door type that goes back brings the wfc the file holds with it, so
// that the update does not choose one for it.
void keep_wfc(plan &p, long k, std::size_t first) {
  const field_def *door = find_field(node_kind, "door-type"), *wfc = find_field(node_kind, "wfc");
  std::set<std::string> need;
  for (std::size_t i = first; i < p.steps.size(); i++)
    if (p.steps[i].f == door) need.insert(p.steps[i].file);
  for (std::size_t i = first; i < p.steps.size(); i++)
    if (p.steps[i].f == wfc) need.erase(p.steps[i].file);
  for (const std::string &file : need) {
    const fstate &s = p.files[file];
    if (!s.exists || s.bytes.size() < node_kind.size) {  // the same change removed it: no change of the programs'
      unreadable_line(p, k);
      continue;
    }
    auto held = static_cast<uint8_t>(s.bytes[wfc->off]);
    p.steps.push_back({k, step::field, file, &node_kind, wfc, {held}, nullptr, true, {held}});
  }
}

void plan_change(plan &p, const jchange &c) {
  std::size_t first = p.steps.size();
  for (auto l = c.lines.rbegin(); l != c.lines.rend(); ++l) {
    std::string kind = line_text(*l, "kind");
    if (kind == "field") plan_field(p, c.number, *l);
    else if (kind == "whole" || kind == "lock") plan_whole(p, c.number, *l);
    else if (kind == "reset") plan_reset(p, c.number, *l);
    else unreadable_line(p, c.number);
  }
  keep_wfc(p, c.number, first);
  // One update per file: its steps together, in the order taken, the files
  // in the order they came.
  std::map<std::string, std::size_t> order;
  for (std::size_t i = first; i < p.steps.size(); i++) order.emplace(p.steps[i].file, order.size());
  auto rank = [&](const step &s) { return order[s.file]; };
  std::stable_sort(p.steps.begin() + static_cast<std::ptrdiff_t>(first), p.steps.end(),
                   [&](const step &a, const step &b) { return rank(a) < rank(b); });
}

}  // namespace

namespace {

// The changes asked for, newest first, each one the journal holds whole
// and not undone yet; with none asked, the newest not undone. exit_ok, or
// exit_usage told.
int pick(const history &h, const std::map<long, long> &by, std::vector<long> given, std::vector<long> &out) {
  auto undone = [&](long c) {
    auto it = by.find(c);
    return it != by.end() ? it->second : 0;
  };
  if (given.empty()) {
    for (const auto &[c, ch] : h.changes)
      if (!undone(c)) {
        given.push_back(c);
        break;
      }
    if (given.empty()) return report_error(exit_usage, "nothing to undo: the journal holds no change that is not undone");
  }
  std::sort(given.begin(), given.end(), std::greater<>());
  given.erase(std::unique(given.begin(), given.end()), given.end());
  int status = exit_ok;
  for (long c : given) {
    std::string head = "change " + std::to_string(c) + ": ";
    if (h.rotated && c <= h.first)
      status = report_error(exit_usage, head + "its lines may have gone with an older journal; it cannot be undone whole");
    else if (!h.changes.count(c)) status = report_error(exit_usage, head + "not in the journal");
    else if (undone(c)) status = report_error(exit_usage, head + "undone already, by change " + std::to_string(undone(c)));
  }
  out = given;
  return status;
}

// What a dry run says of each step.
void tell_step(std::string &out, const step &s) {
  std::string head = "undo " + std::to_string(s.change) + ": ";
  if (s.carried) return;
  if (s.what == step::field) {
    out += head + file_place(s.file) + "  " + s.f->name + "  back to " + field_shown(s.kind, s.f->name, s.bytes) + "\n";
    return;
  }
  const jline &l = *s.line;
  if (s.what == step::whole) {
    long old_size = line_number(l, "old_size", -1);
    std::string what = old_size < 0 ? "removed" : line_flag(l, "removed") ? "made again" : "put back to " + std::to_string(old_size) + " bytes";
    out += head + file_place(s.file) + "  " + what + "\n";
    return;
  }
  bool back = line_flag(l, "back");
  for (const auto &f : l["files"]) {
    std::string name, to;
    name_bytes(line_text(f, "name"), name);
    name_bytes(line_text(f, "to"), to);
    out += head + named(back ? name : to) + " \u2192 " + named(back ? to : name) + "\n";
  }
}

// The field steps from i on that go to one file, as its edits.
std::vector<edit> file_edits(const plan &p, std::size_t &i) {
  std::vector<edit> e;
  const step &s = p.steps[i];
  for (; i < p.steps.size() && p.steps[i].what == step::field && p.steps[i].change == s.change && p.steps[i].file == s.file; i++)
    e.push_back({p.steps[i].f, p.steps[i].bytes, p.steps[i].expect});
  return e;
}

// Every step, each change's under its number as the one it undoes.
int write_steps(const plan &p) {
  // The change's number before its first write, as every change takes it.
  if (!journaled.off && journal_take(journaled) != 0) {
    int err = journaled.err;
    return report_error(exit_file, err, std::string(journal_file) + ": no number for the undo: ", "; nothing undone");
  }
  hold_signals(true);
  int status = exit_ok;
  for (std::size_t i = 0; i < p.steps.size() && status == exit_ok;) {
    const step &s = p.steps[i];
    journaled.undoes = s.change;
    if (s.what == step::field) {
      std::vector<edit> e = file_edits(p, i);
      std::vector<uint8_t> rec(s.kind->size, 0);
      updated u = update_rec(s.file.c_str(), *s.kind, rec.data(), up_start::defaults, e, &waited, &journaled);
      int err = errno;
      tell_lock_wait(s.file, u.lock);
      if (u.how == up_how::error && err == ESTALE)
        status = report_error(exit_usage, named(s.file) + ": changed by another program while the undo ran; not put back");
      else if (u.how == up_how::error)
        status = report_error(exit_file, err, named(s.file) + ": write: ");
      else tallied.written++;
      continue;
    }
    status = s.what == step::whole ? put_whole(s.file, *s.line) : put_reset(*s.line);
    i++;
  }
  journaled.undoes = 0;
  hold_signals(false);
  if (status != exit_ok)
    report_error(status, "the undo stopped there; the files before it were put back, the rest left as they were");
  return status;
}

}  // namespace

namespace {

int failed_read(const std::string &where) {
  int err = errno;
  return report_error(exit_file, err, where + ": ");
}

// The journal read for an undo: the whole of it, the start included (which
// says what rotation took away), every line of a change from low on parsed.
// With no change asked for, low is the newest not undone, found first in
// the journal's last lines. exit_ok, or exit_file told.
int read_for_undo(history &h, const std::vector<long> &changes) {
  long low = changes.empty() ? 0 : *std::min_element(changes.begin(), changes.end());
  std::string where;
  if (changes.empty()) {
    long lines = 0;
    if (read_history(h, [](long) { return true; }, [&](const history &, long) { return ++lines >= 4096; }, where) != 0)
      return failed_read(where);
    if (h.at_start) return exit_ok;
    std::map<long, long> by = undone_by(h);
    for (const auto &[c, ch] : h.changes)
      if (!by[c]) {
        low = c;
        break;
      }
    bool told = h.torn;  // a torn line is told once
    h = {};
    h.torn = told;
  }
  if (read_history(h, [low](long c) { return c >= low; }, [](const history &, long) { return false; }, where) != 0)
    return failed_read(where);
  return exit_ok;
}

}  // namespace

int cmd_undo(std::string &out, const std::vector<long> &changes, bool dry) {
  history h;
  if (int st = read_for_undo(h, changes)) return st;
  std::map<long, long> by = undone_by(h);
  plan p;
  p.h = &h;
  if (int st = pick(h, by, changes, p.targets)) return st;
  for (long c : p.targets) plan_change(p, h.changes[c]);
  if (p.status != exit_ok) {
    return report_error(p.status, "nothing undone");
  }
  if (dry) {
    for (const step &s : p.steps) tell_step(out, s);
    return exit_ok;
  }
  return write_steps(p);
}
