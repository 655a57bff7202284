// The pictures of the README are the program's own screens. Each test paints
// one screen and compares it with its committed picture; with
// UMBR_UPDATE_PICTURES=1 it writes the picture instead.
#include <gtest/gtest.h>

#include <cstdlib>

#include "term.h"

using term::Session;

namespace {

void Picture(const Session &s, const std::string &name) {
  std::string path = std::string(PICTURES_DIR) + "/" + name + ".svg";
  std::string svg = s.svg();
  const char *update = std::getenv("UMBR_UPDATE_PICTURES");
  if (update && *update == '1') {
    term::write_file(path, svg, 0644);
    return;
  }
  ASSERT_TRUE(term::exists(path)) << path << " is missing: run docs/pictures.sh";
  EXPECT_EQ(term::read_file(path), svg) << name << " no longer matches the program: run docs/pictures.sh\n"
                                        << s.screen();
}

}  // namespace

TEST(Pictures, MainMenu) {
  Session s({"3"});
  ASSERT_TRUE(s.wait_text(10, "Umbravel a19 Setup program"));
  s.send("D250\r");
  ASSERT_TRUE(s.wait_text(6, "250 ms"));
  ASSERT_TRUE(s.wait_idle());
  Picture(s, "main-menu");
}
