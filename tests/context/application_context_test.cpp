/*
 * Checks the application context that is built from fixed build settings plus an asset table
 * handed in by the caller. The first tests build a context and read back its window, identity,
 * security, updater and assets, mostly with an empty table because those values do not depend on
 * it. The remaining tests cover the version text, which is parsed strictly, written back unchanged
 * and compared by precedence. A version that does not parse makes the product info throw instead
 * of yielding a default.
 */
#include "context/application_context.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "build_settings.hpp"
#include "support/brotli.hpp"

namespace quorvel::context {
namespace {

TEST(BuildContext, DescribesTheOneMainWindow) {
  const ApplicationContext ctx = build_context(AssetTable{});
  ASSERT_EQ(ctx.config.windows.size(), 1u);
  const WindowSettings* w = ctx.window("main");
  ASSERT_NE(w, nullptr);
  // The lookup returns a pointer into the context's own window list and not a copy, so it is valid
  // only as long as `ctx` is. An unknown label gives null.
  EXPECT_EQ(w, &ctx.config.windows.front());
  EXPECT_EQ(ctx.window("other"), nullptr);

  EXPECT_EQ(w->title, "Quorvel Game Launcher");
  EXPECT_EQ(w->url, "index.html");
  EXPECT_EQ(w->width, 800.0);
  EXPECT_EQ(w->height, 600.0);
  EXPECT_FALSE(w->x.has_value());
  EXPECT_FALSE(w->center);
  EXPECT_FALSE(w->min_width.has_value());
  EXPECT_FALSE(w->max_width.has_value());
  EXPECT_TRUE(w->create);
  EXPECT_FALSE(w->decorations);
  EXPECT_TRUE(w->resizable && w->maximizable && w->minimizable && w->closable);
  EXPECT_TRUE(w->visible && w->focus && w->focusable);
  EXPECT_FALSE(w->fullscreen || w->maximized || w->transparent);
  EXPECT_FALSE(w->always_on_top || w->always_on_bottom || w->visible_on_all_workspaces);
  EXPECT_FALSE(w->skip_taskbar || w->content_protected);
  EXPECT_TRUE(w->shadow && w->drag_drop);
  EXPECT_FALSE(w->incognito || w->zoom_hotkeys || w->browser_extensions || w->https_scheme);
  EXPECT_FALSE(w->javascript_disabled);
}

TEST(BuildContext, CarriesIdentityVersionSecurityAndUpdater) {
  const ApplicationContext ctx = build_context(AssetTable{});
  EXPECT_EQ(ctx.config.product_name, "Quorvel");
  EXPECT_EQ(ctx.config.version, "0.12.0");
  EXPECT_EQ(ctx.config.identifier, build::kIdentifier);
  EXPECT_EQ(std::count(ctx.config.identifier.begin(), ctx.config.identifier.end(), '.'), 2);

  EXPECT_EQ(ctx.product.name, "Quorvel");
  EXPECT_EQ(ctx.product.version, (SemVer{0, 12, 0, "", ""}));
  EXPECT_EQ(ctx.product.description, "A Simple Game Launcher");
  EXPECT_EQ(ctx.product.package_name, "quorvel-client");

  const std::string& csp = ctx.config.security.content_security_policy;
  // The semicolon is part of the search: it proves that 'self' is the sole script source, since a
  // further source would stand before it.
  EXPECT_NE(csp.find("script-src 'self';"), std::string::npos) << csp;
  EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos) << csp;
  EXPECT_FALSE(ctx.config.security.freeze_prototype);

  const UpdaterSettings& updater = ctx.config.plugins.updater;
  ASSERT_EQ(updater.endpoints.size(), 1u);
  EXPECT_EQ(updater.endpoints.front(), build::kUpdaterEndpoint);
  EXPECT_TRUE(updater.endpoints.front().starts_with("https://"));
  EXPECT_TRUE(updater.endpoints.front().ends_with("/downloads/latest.json"));
  EXPECT_EQ(updater.public_key, build::kUpdaterPublicKey);
  EXPECT_EQ(updater.windows_install_mode, WindowsInstallMode::Passive);
}

TEST(BuildContext, KeepsTheAssetTableItIsGiven) {
  AssetTable assets;
  // The table takes brotli-compressed bytes and `get` returns the unpacked text, so the test
  // compresses the page first.
  assets.add("/index.html", quorvel::testing::brotli_compressed("page"));
  const ApplicationContext ctx = build_context(std::move(assets));
  EXPECT_EQ(ctx.assets.get("/index.html"), "page");
}

TEST(ProductInfo, ABadVersionTextIsABrokenBuild) {
  // Among the rejected forms are leading zeros in a number ("01.2.3") or in a numeric pre-release
  // part ("1.2.3-01"), empty parts ("1.2.3-", "1.2.3-a..b"), a character outside letters, digits
  // and hyphen ("+a_b"), and a 20-digit major number that exceeds 64 bits.
  for (const char* bad :
       {"", "0.12", "0.12.0.1", "v0.12.0", "01.2.3", "1.02.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
        "1.2.3+", "1.2.3+a_b", "-1.2.3", "99999999999999999999.0.0"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(product_info_for(bad), std::invalid_argument);
  }
}

TEST(SemVer, ParsesPreReleaseAndBuildParts) {
  // "0a" is allowed because it contains a letter and so is not a number with a leading zero; "05"
  // is allowed because build parts carry no such rule.
  auto v = parse_semver("1.20.3-rc.1.0a+build.05");
  ASSERT_TRUE(v.has_value()) << v.error();
  EXPECT_EQ(*v, (SemVer{1, 20, 3, "rc.1.0a", "build.05"}));
  EXPECT_EQ(to_string(*v), "1.20.3-rc.1.0a+build.05");
  EXPECT_EQ(to_string(*parse_semver("0.12.0")), "0.12.0");
  EXPECT_EQ(product_info_for("2.0.0-beta").version, (SemVer{2, 0, 0, "beta", ""}));
}

// Numeric parts compare as numbers, so beta.2 is below beta.11 and 0.9.9 below 0.12.0. A number
// ranks below a word (alpha.1 before alpha.beta), a longer list above its own prefix, and a
// release above its pre-releases.
TEST(SemVer, OrdersByPrecedence) {
  // Each version is lower than the next; the build part never counts.
  const char* ascending[] = {"0.9.9",       "0.12.0-alpha",  "0.12.0-alpha.1", "0.12.0-alpha.beta",
                             "0.12.0-beta", "0.12.0-beta.2", "0.12.0-beta.11", "0.12.0-rc.1",
                             "0.12.0",      "0.12.1",        "0.13.0",         "1.0.0"};
  // Comparing neighbours in both directions also catches a comparison that is not antisymmetric.
  // Only the sign is checked, not a particular value.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto lo = *parse_semver(ascending[i]), hi = *parse_semver(ascending[i + 1]);
    EXPECT_LT(compare_semver(lo, hi), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(compare_semver(hi, lo), 0) << ascending[i + 1] << " > " << ascending[i];
  }
  EXPECT_EQ(compare_semver(*parse_semver("0.12.0+a"), *parse_semver("0.12.0+b")), 0);
}

}  // namespace
}  // namespace quorvel::context
