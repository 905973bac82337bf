// Which rendering the web views get: compositing only where a GPU's render node can be opened.

#include "platform/linux/rendering_choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlo::platform {
namespace {

// Each node pairs a name with whether it can be opened, and both have to fit. One openable render
// node is enough, so a closed renderD128 beside an open renderD129 still gives EngineDefault. An
// openable card0 or by-path does not count, since neither is a render node.
TEST(RenderingChoice, CompositingStaysOnlyWhereARenderNodeCanBeOpened) {
  struct Case {
    std::string what;
    std::vector<DeviceNode> nodes;
    Rendering expected;
  };
  const Case cases[] = {
      {"a GPU this user may use",
       {{"card0", true}, {"renderD128", true}},
       Rendering::EngineDefault},
      {"one of two GPUs usable",
       {{"renderD128", false}, {"renderD129", true}},
       Rendering::EngineDefault},
      {"no /dev/dri at all (Xvfb)", {}, Rendering::WithoutCompositing},
      {"a render node this user may not open",
       {{"card0", true}, {"renderD128", false}},
       Rendering::WithoutCompositing},
      {"a display node but no render node", {{"card0", true}}, Rendering::WithoutCompositing},
      {"the by-path directory only", {{"by-path", true}}, Rendering::WithoutCompositing},
  };
  for (const auto& [what, nodes, expected] : cases) {
    EXPECT_EQ(choose_rendering(nodes), expected) << what;
  }
}

}  // namespace
}  // namespace tavlo::platform
