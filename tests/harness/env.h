// The process environment for a test's scope, put back as it was at the
// end, so that no test leaves its locale, TERM, COLUMNS or working directory
// to the tests after it in the same binary.
#pragma once
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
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

// A fresh directory under /tmp as the working directory, the old one back
// and the directory gone at the end.
class InTempDir {
 public:
  InTempDir() {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) throw std::runtime_error("getcwd failed");
    old_ = cwd;
    char tmpl[] = "/tmp/umbr-unit-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    if (chdir(tmpl) != 0) throw std::runtime_error("chdir failed");
  }
  ~InTempDir() {
    EXPECT_EQ(chdir(old_.c_str()), 0);
    std::filesystem::remove_all(dir_);
  }
  InTempDir(const InTempDir &) = delete;
  InTempDir &operator=(const InTempDir &) = delete;

 private:
  std::string old_, dir_;
};

}  // namespace term
