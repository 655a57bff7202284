// export: the whole configuration as TOML, each table in the order of show
// and the field lists (fields.h), so that two exports of the same files are
// the same text.
#include "ctl.h"

namespace {

// Flags and door types within the rules as true/false and names; a byte
// outside them as its number, which import takes back as that byte.
std::string TOMLVAL(const FIELD &f, const uint8_t *rec) {
  std::string v = VALTEXT(f, rec);
  uint8_t b = rec[f.OFF];
  switch (f.K) {
    case FLAG: return b == 0 ? "false" : b == 1 ? "true" : v;
    case BYTE:
    case WORD: return v;
    case DOOR: return DOORTYPEOF(b) ? QUOTE(v, true) : v;
    case TEXT: return QUOTE(VALTEXT(f, rec, false), true);  // a control byte as its escape
    default: return QUOTE(v, true);
  }
}

// False when the file is unreadable: the rest is exported all the same.
bool TABLE(std::string &out, const std::string &head, const char *file, const RECKIND &k) {
  std::vector<uint8_t> r(k.SIZE);
  LOADED l = READREC(file, r.data(), r.size());
  if (l.ST != ST_OK) {
    out += "\n# " + head + ": " + file + " " + STATETEXT(l, k.SIZE) + ", not exported\n";
    if (l.ST == ST_BAD) ERR(std::string(file) + ": " + STATETEXT(l, k.SIZE) + "; left out of the export");
    return l.ST != ST_BAD;
  }
  out += "\n[" + head + "]\n";
  for (int i = 0; i < k.NF; i++) out += std::string(k.F[i].NAME) + " = " + TOMLVAL(k.F[i], r.data()) + "\n";
  return true;
}

}  // namespace

int CMD_EXPORT(std::string &out, const std::vector<int> *only) {
  out += "# Umbravel configuration, written by umbrctl export; umbrctl import applies it.\n";
  bool ok = TABLE(out, "game", GAMEKIND.FILE, GAMEKIND);
  ok &= TABLE(out, "maint", MAINTKIND.FILE, MAINTKIND);
  std::vector<int> nodes;
  if (only) nodes = *only;
  else if (!ALLNODES(nodes)) ok = false;
  for (int n : nodes) ok &= TABLE(out, "node." + std::to_string(n), NODENAME(n).c_str(), NODEKIND);
  return ok ? EXIT_OK : EXIT_FILE;
}
