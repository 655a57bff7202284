// umbrctl [-C DIR] COMMAND [ARGS]: umbrsetup's records from the command
// line, for scripts, checks and version control.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "ctl.h"

static const char exits[] =
    "Exit status: 0 success; 1 check found problems; 2 usage error or refused value\n"
    "(nothing written); 3 a file could not be read, written, created or removed,\n"
    "or standard output could not be written.";

// The whole of a file, or of standard input for "-": 0, or -1 with errno,
// EFBIG past max.
static int slurp(const std::string &name, std::string &text, std::size_t max) {
  int fd = name == "-" ? 0 : open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[65536];
  int err = 0;
  for (;;) {
    ssize_t r = read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) err = errno;
    if (r <= 0) break;
    if (text.size() + static_cast<std::size_t>(r) > max) {
      err = EFBIG;
      break;
    }
    text.append(buf, static_cast<std::size_t>(r));
  }
  if (fd != 0) close(fd);
  if (!err) return 0;
  errno = err;
  return -1;
}

// Help at 80 columns: a long line goes on under its own description.
class wrapped : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App *app, std::string name, CLI::AppFormatMode mode) const override {
    std::string text = CLI::Formatter::make_help(app, name, mode), out;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      std::size_t lead = line.find_first_not_of(' '), gap = line.find("  ", lead);
      std::size_t indent = gap != std::string::npos && gap > lead ? line.find_first_not_of(' ', gap) : lead;
      if (indent == std::string::npos || indent > 40) indent = 0;
      while (line.size() > 80) {
        std::size_t cut = line.rfind(' ', 80);
        if (cut == std::string::npos || cut <= indent) break;
        out += line.substr(0, cut) + "\n";
        line = std::string(indent, ' ') + line.substr(line.find_first_not_of(' ', cut));
      }
      out += line + (end < text.size() ? "\n" : "");
      start = end + 1;
    }
    return out;
  }
};

// All of standard output goes out here, at the end: anything that could
// not be written there, help and version included, makes the status 3,
// told on standard error.
static int printed(const std::string &out, int status) {
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    int err = errno;
    return report_error(exit_file, err, "standard output: ");
  }
  return status;
}

// The terminal's width when standard output is one, else 0: a pipe takes
// every line whole.
static std::size_t columns() {
  if (!isatty(1)) return 0;
  winsize ws{};
  if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

// The words the bash completion offers, one a line, from the field table
// itself (as git's completion asks git --list-cmds): the fields of node,
// game or maint, or door-types' names. Not in the help: only the
// completion asks.
static int list_names(std::string_view kind) {
  std::string out;
  const rec_kind *k = kind == "node" ? &node_kind : kind == "game" ? &game_kind : kind == "maint" ? &maint_kind : nullptr;
  if (k)
    for (int i = 0; i < k->nfields; i++) out += std::string(k->fields[i].name) + "\n";
  else if (kind == "door-types")
    for (const door_type_info &t : door_types) out += std::string(t.key) + "\n";
  else {
    return report_error(exit_usage, quote(kind) + ": no such list; they are: node, game, maint, door-types");
  }
  return printed(out, exit_ok);
}

// The command line as main parses it: the program's options, each
// command, and the values they fill in.
struct command_line {
  CLI::App app{"umbrctl: the Umbravel door's configuration files from the command line", "umbrctl"};
  std::string dir, nodes, target, field, from, file, backup;
  std::vector<std::string> assigns;
  std::vector<long> forgotten;  // forget's CHANGE
  bool json = false, dry = false, yes = false;
  CLI::App *show = nullptr, *get = nullptr, *set = nullptr, *copy = nullptr, *check = nullptr;
  CLI::App *exp = nullptr, *imp = nullptr, *lock = nullptr, *reset = nullptr, *forget = nullptr;
  CLI::App *log = nullptr, *undo = nullptr;
  log_query query;
  std::vector<std::string> changes;
  CLI::Option *in_dir = nullptr, *backup_dir = nullptr;  // -C and reset's --backup
};

// The commands on fields: show, get, set, copy and check.
static void describe_fields(command_line &c) {
  c.show = c.app.add_subcommand("show", "every setting: a table, or one JSON document with --json");
  c.show->add_option("NODES", c.nodes, "a node, a range 1-8, a list 1,3,5-7, or all (the default)");
  c.show->add_flag("--json", c.json, "one JSON document");
  c.get = c.app.add_subcommand("get", "one value, as show prints it");
  c.get->add_option("TARGET", c.target, "NODES, game or maint; for several nodes a line each: node, tab, value")->required();
  c.get->add_option("FIELD", c.field, "the field's name")->required();
  c.set = c.app.add_subcommand("set", "set fields; every value is checked before anything is written");
  c.set->add_option("TARGET", c.target, "NODES, game or maint")->required();
  c.set->add_option("FIELD=VALUE", c.assigns, "one or more; in a node's text {node} stands for each node's number")->required();
  c.copy = c.app.add_subcommand("copy", "a node's whole record onto NODES, then FIELD=VALUE on top");
  c.copy->add_option("FROM", c.from, "the node copied")->required();
  c.copy->add_option("NODES", c.nodes, "the nodes written")->required();
  c.copy->add_option("FIELD=VALUE", c.assigns, "set on top of the copy, {node} as in set");
  c.check = c.app.add_subcommand("check", "one line per problem, FILE: FIELD: problem; status 1 when any");
  c.check->add_flag("--json", c.json, "the problems as a JSON array");
}

// The journal's commands: log and undo.
static void describe_history(command_line &c) {
  c.log = c.app.add_subcommand("log", "the changes both programs made, newest first, from the journal");
  c.log->add_option("TARGET", c.query.target, "NODES, game, maint, lock or reset: only the changes to them");
  c.log->add_option("--field", c.query.field, "only the changes to this field")->option_text("NAME");
  c.log->add_option("--since", c.query.since, "only the changes since then (RFC 3339: 2026-12-18, 2026-12-18T08:30:00Z)")
      ->option_text("TIME");
  c.log->add_option("-n", c.query.count, "at most N changes")->option_text("N")->check(CLI::NonNegativeNumber);
  c.log->add_flag("--json", c.query.json, "the journal's entries as one JSON array");
  c.undo = c.app.add_subcommand("undo", "take back whole changes, newest first; without CHANGE the newest not undone");
  c.undo->add_option("CHANGE", c.changes, "the changes' numbers, as log shows them");
  c.undo->add_flag("--dry-run", c.dry, "check and say what would be put back, write nothing");
}

// The commands on whole files: export, import, lock and reset; then every
// command's footer, the field names under those that take fields.
static void describe_files(command_line &c) {
  c.exp = c.app.add_subcommand("export", "the whole configuration as TOML on standard output");
  c.exp->add_option("NODES", c.nodes, "the nodes exported (all by default)");
  c.imp = c.app.add_subcommand("import", "apply an export; all of it is checked before anything is written");
  c.imp->add_option("FILE", c.file, "the export, - for standard input")->required();
  c.imp->add_flag("--dry-run", c.dry, "print what would change, write nothing");
  c.lock = c.app.add_subcommand("lock", "rebuild the lock table from the node files 0 to 255");
  c.reset = c.app.add_subcommand("reset", "the game reset: users, e-mail, news, no-play and city files");
  c.reset->add_flag("--dry-run", c.dry, "list the files");
  c.reset->add_flag("--yes", c.yes, "really delete (or move) them");
  c.backup_dir = c.reset->add_option("--backup", c.backup, "move them into DIR, created when missing")->option_text("DIR");
  c.forget = c.app.add_subcommand("forget", "remove for good the files that past resets kept, and tell the room freed");
  c.forget->add_option("CHANGE", c.forgotten, "a kept reset's change number (all of them by default)");
  describe_history(c);
  for (auto *sub : {c.show, c.get, c.set, c.copy, c.check, c.exp, c.imp, c.lock, c.reset, c.forget, c.log, c.undo})
    sub->footer(exits);
  std::string fields = "NODES: a node, a range 1-8, a list 1,3,5-7, or all; nodes are -32768 to 32767.\n"
                       "Node fields: " + field_names(node_kind) + ".\nGame fields: " + field_names(game_kind) +
                       ".\nMaint fields: " + field_names(maint_kind) + ".\n" + exits;
  c.set->footer(fields);
  c.get->footer(fields);
  c.copy->footer(fields);
}

// The program's own options, -v and -C, and its commands.
static void describe(command_line &c) {
  c.app.formatter(std::make_shared<wrapped>());
  c.app.set_version_flag("--version", "umbrctl " UMBR_VERSION);
  c.app.footer(exits);
  c.app.require_subcommand(1);
  c.app.add_flag("-v", verbose, "after a write, the summary line even when standard error is not a terminal");
  c.app.add_flag("--no-journal", journaled.off,
                 "write without the journal in .umbrsetup/ (nothing to list or undo), even where it cannot be written");
  c.in_dir = c.app.add_option("-C", c.dir, "work in DIR: its files, and every relative name (import's FILE, --backup DIR)")
                 ->option_text("DIR");
  describe_fields(c);
  describe_files(c);
}

// A mistyped command is named, with the nearest one, before the parser
// would only say that a command is missing: exit_usage, told, or exit_ok.
static int unknown_command(const CLI::App &app, int argc, char **argv) {
  std::vector<std::string> commands;
  for (auto *c : app.get_subcommands({})) commands.push_back(c->get_name());
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-C") i++;
    if (a.empty() || a[0] == '-') continue;
    if (std::find(commands.begin(), commands.end(), a) != commands.end()) break;
    std::string near = closest(a, commands), list;
    for (auto &c : commands) list += (list.empty() ? "" : ", ") + c;
    return report_error(exit_usage, quote(a) + ": no such command; " +
                                        (near.empty() ? "they" : "did you mean " + near + "? They") + " are: " + list);
  }
  return exit_ok;
}

// The parse: -1 when the command is to run, else the status to exit with
// (help and version printed, or a usage error told).
static int parse(command_line &c, int argc, char **argv) {
  try {
    c.app.parse(argc, argv);
  } catch (const CLI::Success &e) {
    // Help and version: printed, and checked like every other output.
    std::ostringstream text;
    int st = c.app.exit(e, text);
    return printed(text.str(), st);
  } catch (const CLI::ParseError &e) {
    report_error(exit_usage, e.what());
    std::fprintf(stderr, "Run umbrctl --help for more information.\n");
    return exit_usage;
  }
  // A directory given empty is refused before any look at the file system:
  // "" is no directory. As -C it would leave umbrctl in the current
  // directory, wherever a script ran; as --backup it would put the files'
  // names at the root.
  for (auto [option, value] : {std::pair{c.in_dir, &c.dir}, std::pair{c.backup_dir, &c.backup}})
    if (option->count() && value->empty()) {
      report_error(exit_usage, option->get_name() + ": an empty name is no directory");
      std::fprintf(stderr, "Run umbrctl --help for more information.\n");
      return exit_usage;
    }
  return -1;
}

// import's text, from its file or standard input, then the import.
static int run_import(std::string &out, const std::string &file, bool dry) {
  std::string text, name = file == "-" ? "standard input" : file;
  if (slurp(file, text, import_max) != 0) {
    int err = errno;
    if (err == EFBIG)
      return report_error(exit_usage, named(name) + ": more than " + std::to_string(import_max >> 20) +
                                          " MiB, far past any export; nothing written");
    return report_error(exit_file, err, named(name) + ": ");
  }
  int status = cmd_import(out, text, name, dry);
  if (!dry && status == exit_ok) summary("written");
  return status;
}

// undo's numbers, then the undo.
static int run_undo(std::string &out, const std::vector<std::string> &given, bool dry) {
  std::vector<long> changes;
  for (const std::string &g : given) {
    long n = 0;
    bool ok = !g.empty() && g.size() <= 15 && g.find_first_not_of("0123456789") == std::string::npos;
    if (ok) n = std::stol(g);
    if (!ok || n == 0) return report_error(exit_usage, quote(g) + ": not a change's number (as log shows them)");
    changes.push_back(n);
  }
  int status = cmd_undo(out, changes, dry);
  if (!dry && status == exit_ok) summary("written");
  return status;
}

// A command that writes, or shows what it would write, is one change of
// the journal, named by the command; it runs only where the journal can
// take its lines, unless --no-journal.
static int journal_first(command_line &c) {
  for (CLI::App *sub : c.app.get_subcommands()) journaled.command = sub->get_name();
  bool writes = c.set->parsed() || c.copy->parsed() || c.imp->parsed() || c.lock->parsed() || c.undo->parsed() ||
                (c.reset->parsed() && (c.yes || c.dry));
  return writes ? journal_ready() : exit_ok;
}

// The command given, run in the directory given; its standard output goes
// into out.
static int run(command_line &c, std::string &out) {
  if (!c.dir.empty() && chdir(c.dir.c_str()) != 0) {
    int err = errno;
    return report_error(exit_file, err, named(c.dir) + ": ");
  }
  if (int st = journal_first(c)) return st;
  std::string why;
  std::vector<int> list;
  // An empty NODES is refused, as set refuses it: never taken as all.
  bool haslist = (c.show->parsed() && c.show->count("NODES")) || (c.exp->parsed() && c.exp->count("NODES"));
  if (haslist)
    if (int st = node_list(c.nodes, list, why)) {
      if (!why.empty()) report_error(st, why);
      return st;
    }
  const std::vector<int> *only = haslist ? &list : nullptr;
  if (c.show->parsed()) return cmd_show(out, only, c.json, c.json ? 0 : columns());
  if (c.get->parsed()) return cmd_get(out, c.target, c.field);
  if (c.check->parsed()) return cmd_check(out, c.json);
  if (c.exp->parsed()) return cmd_export(out, only);
  if (c.imp->parsed()) return run_import(out, c.file, c.dry);
  if (c.lock->parsed()) return cmd_lock();
  if (c.forget->parsed()) return cmd_forget(out, c.forgotten);
  if (c.log->parsed()) return cmd_log(out, c.query, c.query.json ? 0 : columns());
  if (c.undo->parsed()) return run_undo(out, c.changes, c.dry);
  if (c.reset->parsed()) return cmd_reset(out, c.dry, c.yes, c.reset->count("--backup") ? &c.backup : nullptr);
  int status = c.set->parsed() ? cmd_set(c.target, c.assigns) : cmd_copy(c.from, c.nodes, c.assigns);
  if (status == exit_ok) summary("written");
  return status;
}

int main(int argc, char **argv) try {
  // A file size limit is a failed write like a full disk, not the end of
  // the program half-way through a group of files.
  signal(SIGXFSZ, SIG_IGN);
  static const std::string_view name_lists = "--list-names=";
  if (argc == 2 && std::string_view(argv[1]).substr(0, name_lists.size()) == name_lists)
    return list_names(std::string_view(argv[1]).substr(name_lists.size()));
  command_line c;
  describe(c);
  if (int st = unknown_command(c.app, argc, argv)) return st;
  if (int st = parse(c, argc, argv); st >= 0) return st;
  std::string out;
  int status = journal_done(run(c, out));
  return printed(out, status);
} catch (const std::bad_alloc &) {
  // Every write is whole or undone, so the files are as the last one left them.
  return report_error(exit_file, "out of memory; stopped");
}
