// import: an export applied. The whole text is read and checked, and every
// file read, before the first write; a field is stored only when its value
// differs from the one shown, so a directory's own export changes nothing.
#include <algorithm>

#include <cstdio>
#include <optional>

#include "toml.h"

#include "ctl.h"
#include "tomlsource.h"

namespace {

struct TARGET {
  const RECKIND *K;
  std::string FILE;
  std::vector<std::pair<const FIELD *, const toml::node *>> VALUES;
};

bool PUT(const FIELD &f, uint8_t *rec, const toml::node &v, std::string &why) {
  if (auto s = v.as_string()) return PUTTEXT(f, rec, s->get(), false, why);
  if (auto b = v.as_boolean()) return PUTFLAG(f, rec, b->get(), why);
  if (auto i = v.as_integer()) return PUTNUMBER(f, rec, i->get(), why);
  why = "a text, yes or no, or a number expected";
  return false;
}

bool HASCONTROL(std::string_view v) {
  for (char c : v)
    if (CONTROLBYTE(static_cast<unsigned char>(c))) return true;
  return false;
}

// Why a string's control character is refused: it was typed as it is (a
// tab, a line break inside a multi-line string), where only an escape
// stores one, as an export writes it. Empty when there is none.
std::string TYPEDCONTROL(std::optional<TOMLLINES> &lines, std::string_view text, const toml::node &v) {
  auto s = v.as_string();
  if (!s || !HASCONTROL(s->get())) return {};  // none kept, so none typed
  if (!lines) lines = TOMLINDEX(text);
  const toml::source_region &r = v.source();
  std::size_t from = TOMLOFFSET(*lines, r.begin.line, r.begin.column), to = TOMLOFFSET(*lines, r.end.line, r.end.column);
  int b = from < to ? RAWCONTROL(text.substr(from, to - from)) : -1;
  if (b < 0) return {};
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(b));
  const char *what = b == 9 ? "a tab" : b == 10 ? "a line break" : b == 13 ? "a carriage return" : "a control character";
  const char *letter = b == 9 ? "\\t or " : b == 10 ? "\\n or " : "";
  return std::string(what) + " (U+" + hex + ") typed as it is; only an escape (" + letter + "\\u" + hex +
         ") stores a control character";
}

std::string line_prefix(const std::string &name, const toml::node &n) {
  return NAMED(name) + ":" + std::to_string(n.source().begin.line) + ": ";
}

}  // namespace

int CMD_IMPORT(std::string &out, const std::string &text, const std::string &name, bool dry) {
  toml::table root;
  try {
    root = toml::parse(text, name);
  } catch (const toml::parse_error &e) {
    ERR(NAMED(name) + ":" + std::to_string(e.source().begin.line) + ": " + NAMED(e.description()));
    return EXIT_USAGE;
  }

  // The errors in the order of their lines, as the sysop reads the text.
  std::vector<TARGET> targets;
  std::vector<std::pair<toml::source_index, std::string>> errors;
  auto fail = [&](const toml::node &n, const std::string &msg) {
    errors.push_back({n.source().begin.line, line_prefix(name, n) + msg});
  };
  std::optional<TOMLLINES> lines;  // made when a string holds a control character
  auto collect = [&](const RECKIND &k, const std::string &where, const std::string &file, const toml::node &n) {
    const toml::table *t = n.as_table();
    if (!t) return fail(n, where + ": a table expected");
    TARGET tg{&k, file, {}};
    for (auto &&[key, v] : *t) {
      const FIELD *f = FINDFIELD(k, key.str());
      std::string what = where + "." + NAMED(key.str());
      if (!f) {
        fail(v, what + ": " + NOFIELD(k, key.str()));
        continue;
      }
      std::vector<uint8_t> scratch(k.SIZE, 0);
      std::string why = TYPEDCONTROL(lines, text, v);
      if (!why.empty() || !PUT(*f, scratch.data(), v, why)) fail(v, what + ": " + why);
      else tg.VALUES.push_back({f, &v});
    }
    targets.push_back(std::move(tg));
  };

  for (auto &&[key, v] : root) {
    std::string_view k = key.str();
    if (k == "game") collect(GAMEKIND, "game", GAMEKIND.FILE, v);
    else if (k == "maint") collect(MAINTKIND, "maint", MAINTKIND.FILE, v);
    else if (k == "node" && v.is_table()) {
      for (auto &&[nk, nv] : *v.as_table()) {
        int n;
        if (!PARSENODE(nk.str(), n) || std::to_string(n) != nk.str())
          fail(nv, "node." + NAMED(nk.str()) + ": not a node (-32768 to 32767, written plainly)");
        else collect(NODEKIND, "node." + std::to_string(n), NODENAME(n), nv);
      }
    } else {
      fail(v, QUOTE(k) + ": not a table of an export (game, maint, node.N)");
    }
  }
  if (!errors.empty()) {
    std::stable_sort(errors.begin(), errors.end(), [](auto &a, auto &b) { return a.first < b.first; });
    for (auto &e : errors) ERR(e.second);
    return EXIT_USAGE;
  }

  // Game and maint first, then the nodes in numeric order, whatever the
  // order of the text's tables.
  auto rank = [](const TARGET &t) { return t.K == &NODEKIND ? std::stol(t.FILE.substr(4)) : -100000L; };
  std::stable_sort(targets.begin(), targets.end(), [&](auto &a, auto &b) { return rank(a) < rank(b); });

  // Every file read and every change tried in memory, once: a field is an
  // edit only where its value differs from the one shown, and the write
  // pass puts those edits on each file as it then is.
  auto apply = [&](const TARGET &t, uint8_t *rec) {
    std::vector<uint8_t> s(rec, rec + t.K->SIZE);
    for (auto &[f, v] : t.VALUES) {
      std::string why;
      PUT(*f, s.data(), *v, why);
      if (VALTEXT(*f, s.data(), false) != VALTEXT(*f, rec, false)) std::copy(s.begin(), s.end(), rec);
      else std::copy(rec, rec + t.K->SIZE, s.begin());
    }
  };
  std::vector<const TARGET *> dirty;
  std::vector<std::vector<EDIT>> edits;
  for (TARGET &t : targets) {
    const RECKIND &k = *t.K;
    std::vector<uint8_t> r(k.SIZE, 0), before;
    LOADED l = READREC(t.FILE.c_str(), r.data(), r.size());
    if (l.ST == ST_BAD) {
      ERR(t.FILE + ": " + STATETEXT(l, k.SIZE) + "; nothing written");
      return EXIT_FILE;
    }
    if (l.ST != ST_OK) DEFAULTS(k, r.data());
    before = r;
    std::sort(t.VALUES.begin(), t.VALUES.end(), [](auto &a, auto &b) { return a.first < b.first; });
    apply(t, r.data());
    bool changed = l.ST != ST_OK || r != before;
    if (dry && changed) {
      if (l.ST != ST_OK) out += t.FILE + ": " + STATETEXT(l, k.SIZE) + ", written with the defaults\n";
      for (int i = 0; i < k.NF; i++) {
        std::string a = VALTEXT(k.F[i], before.data(), false), b = VALTEXT(k.F[i], r.data(), false);
        if (a != b) out += t.FILE + ": " + k.F[i].NAME + ": " + QUOTE(a) + " -> " + QUOTE(b) + "\n";
      }
    }
    if (changed) dirty.push_back(&t), edits.push_back(EDITSOF(k, before.data(), r.data()));
  }
  if (dry) {
    if (out.empty()) out = "no change\n";
    return EXIT_OK;
  }

  std::vector<std::string> to;
  std::vector<const RECKIND *> kinds;
  for (const TARGET *t : dirty) {
    to.push_back(t->FILE);
    kinds.push_back(t->K);
  }
  std::vector<const std::vector<EDIT> *> of;
  for (const auto &e : edits) of.push_back(&e);
  TALLIED.SAME = static_cast<unsigned>(targets.size() - dirty.size());
  return WRITEGROUP(to, kinds, of);
}
