#include "config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// GPU compositing is off unless asked for with exactly "1".
TEST(Config, GpuCompositingOnlyWhenAskedFor) {
  struct Case {
    std::optional<std::string> value;
    bool expected;
  };
  for (const Case& c : {Case{std::nullopt, false}, Case{"1", true}, Case{"0", false}, Case{"", false}, Case{"yes", false}}) {
    // Unset and empty are separate cases, so nullopt has to remove whatever the caller's
    // environment left there.
    if (c.value) setenv("TARNVALE_GPU_COMPOSITING", c.value->c_str(), 1);
    else unsetenv("TARNVALE_GPU_COMPOSITING");
    EXPECT_EQ(tarnvale::build_config({}).gpu_compositing, c.expected) << c.value.value_or("(unset)");
  }
  unsetenv("TARNVALE_GPU_COMPOSITING");
}

// No plug-ins, <base>, form submission or frames, inside the page or around it; the page's own
// sources stay as they were.
TEST(Config, SecurityPolicyShutsWhatThePageNeverUses) {
  const std::string policy = tarnvale::content_security_policy();
  for (const char* directive : {"default-src 'self'", "connect-src 'self'", "object-src 'none'", "base-uri 'none'",
                                "form-action 'none'", "frame-src 'none'", "frame-ancestors 'none'"}) {
    EXPECT_NE(("; " + policy + ";").find(std::string("; ") + directive + ";"), std::string::npos) << directive;
  }
  EXPECT_EQ(tarnvale::build_config({}).content_security_policy, policy);
}

}  // namespace
