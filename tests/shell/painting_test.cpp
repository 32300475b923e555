// When the web process is told to paint on the CPU: only without a GPU render node, and never
// against a choice already made in the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/painting.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::shell {
namespace {

TEST(PaintingTest, FindsARenderNodeOnlyAmongTheDevices) {
  struct Case {
    const char* name;
    std::vector<std::string> devices;
    bool found;
  };
  for (const Case& c : std::vector<Case>{
           {"no devices", {}, false},
           {"a display card only", {"card0"}, false},
           {"a render node", {"card0", "renderD128"}, true},
       }) {
    testing::TempDir dri;
    for (const std::string& device : c.devices) testing::write_file(dri / device, "");
    EXPECT_EQ(has_gpu_render_node(dri.path()), c.found) << c.name;
  }
  testing::TempDir empty;
  EXPECT_FALSE(has_gpu_render_node(empty / "missing")) << "no device folder at all";
}

TEST(PaintingTest, KeepsTheChoiceMadeInTheEnvironment) {
  testing::ScopedEnv env;
  env.set("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0");
  paint_on_cpu_without_gpu();
  EXPECT_STREQ(std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "0");
}

}  // namespace
}  // namespace quorvel::shell
