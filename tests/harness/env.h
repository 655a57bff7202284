// A process environment variable set or removed for a test's scope and put
// back as it was at the end, so that no test leaves its locale, TERM or
// COLUMNS to the tests after it in the same binary.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

namespace term {

class EnvGuard {
 public:
  // value null: the variable is removed.
  EnvGuard(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~EnvGuard() { set(old_ ? old_->c_str() : nullptr); }
  EnvGuard(const EnvGuard &) = delete;
  EnvGuard &operator=(const EnvGuard &) = delete;
  void set(const char *value) const {
    if (value)
      setenv(name_.c_str(), value, 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace term
