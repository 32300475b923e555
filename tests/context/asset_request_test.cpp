/*
 * Checks how a request path becomes an asset body with a content type, along with the helpers that
 * work relies on: percent decoding, type sniffing, Brotli decompression and the table's own
 * listing. The sample table holds compressed bodies under keys picked so that different lookup
 * rules get exercised, and one test walks request paths through it. Results are compared as
 * decompressed bytes, so a lookup that lands on the wrong key shows up as a wrong body.
 */
#include "context/asset_request.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "context/asset_table.hpp"
#include "support/brotli.hpp"

namespace quorvel::context {
namespace {

using quorvel::testing::brotli_compressed;

// The span only points into the string, so the string must outlive it. A temporary passed straight
// into a call lasts until the end of that full expression, which is enough for the calls below.
std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// This body also marks the fallback: a path that names no asset must come back with exactly these
// bytes.
const std::string kIndex = "<!doctype html><html><head><title>t</title></head></html>";
const std::string kScript = "console.log('launcher')";
// Only the eight signature bytes are PNG and the rest is filler, so an image/png result for a
// ".txt" name can come only from the leading bytes.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest-of-image";

AssetTable sample_table() {
  AssetTable t;
  t.add("/index.html", brotli_compressed(kIndex));
  t.add("/assets/app.js", brotli_compressed(kScript));
  t.add("/assets/style.css", brotli_compressed("body{margin:0}"));
  // Starts like XML; a ".svg" name is never sniffed.
  t.add("/quorvel.svg", brotli_compressed("<?xml version=\"1.0\"?><svg/>"));
  t.add("/data.json", brotli_compressed("{}"));
  t.add("/notes.txt", brotli_compressed("hello"));
  t.add("/docs.html", brotli_compressed("<p>docs</p>"));
  t.add("/guide/index.html", brotli_compressed("  <!DOCTYPE html><title>guide</title>"));
  t.add("/font.woff2", brotli_compressed("wOF2 font bytes"));
  // With no extension and nothing to sniff this is served as application/octet-stream, while the
  // unknown extension of "/page.xyz" gives text/html.
  t.add("/LICENSE", brotli_compressed("MIT"));
  t.add("/page.xyz", brotli_compressed("zzz"));
  t.add("/shot.txt", brotli_compressed(kPng));
  // Stored without compression on purpose: adding it works, and the failure shows only when the
  // body is decompressed for a request.
  t.add("/broken.js", "this is not brotli at all");
  t.add("icons/32.png", brotli_compressed(kPng));
  return t;
}

struct Case {
  const char* path;
  std::string body;
  const char* type;
};

TEST(ResolveAssetRequest, ServesAssetsFallbacksAndContentTypes) {
  const AssetTable table = sample_table();
  // Four spellings must reach "/assets/app.js": the plain one, one with a trailing slash, one with
  // escapes (%61 is "a", %2E is ".") and one with an empty and a "." segment. "/docs" finds
  // "/docs.html", and "/guide" finds "/guide/index.html".
  const Case cases[] = {
      {"/", kIndex, "text/html"},
      {"", kIndex, "text/html"},
      {"/index.html", kIndex, "text/html"},
      {"/assets/app.js", kScript, "text/javascript"},
      {"/assets/app.js/", kScript, "text/javascript"},
      {"/assets/%61pp%2Ejs", kScript, "text/javascript"},
      {"/assets//./app.js", kScript, "text/javascript"},
      {"/assets/style.css", "body{margin:0}", "text/css"},
      {"/quorvel.svg", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},
      {"/data.json", "{}", "application/json"},
      {"/notes.txt", "hello", "text/plain"},
      {"/docs", "<p>docs</p>", "text/html"},
      {"/guide", "  <!DOCTYPE html><title>guide</title>", "text/html"},
      {"/guide/", "  <!DOCTYPE html><title>guide</title>", "text/html"},
      {"/font.woff2", "wOF2 font bytes", "application/font-woff"},
      {"/LICENSE", "MIT", "application/octet-stream"},
      {"/page.xyz", "zzz", "text/html"},
      // The content wins over the name's extension.
      {"/shot.txt", kPng, "image/png"},
      // Paths that name no asset, and a body that does not decompress, yield the page.
      {"/no/such/page", kIndex, "text/html"},
      {"/missing.js", kIndex, "text/html"},
      {"/broken.js", kIndex, "text/html"},
      // Keys without a leading "/" are never reachable from the page scheme.
      {"/icons/32.png", kIndex, "text/html"},
      {"icons/32.png", kIndex, "text/html"},
      {"/%", kIndex, "text/html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto asset = resolve_asset_request(table, c.path);
    // Asserted rather than expected, because the lines below dereference the result.
    ASSERT_TRUE(asset.has_value()) << asset.error();
    EXPECT_EQ(asset->bytes, c.body);
    EXPECT_EQ(asset->content_type, c.type);
  }
}

TEST(ResolveAssetRequest, FailsOnlyWhenThePageItselfIsMissing) {
  AssetTable table;
  table.add("/assets/app.js", brotli_compressed(kScript));
  // The page is present but does not decompress, so the fallback has nothing to serve. The script
  // still resolves, since a direct hit does not need the page.
  table.add("/index.html", "corrupt");
  EXPECT_TRUE(resolve_asset_request(table, "/assets/app.js").has_value());
  EXPECT_FALSE(resolve_asset_request(table, "/").has_value());
  EXPECT_FALSE(resolve_asset_request(table, "/elsewhere").has_value());
  EXPECT_FALSE(resolve_asset_request(AssetTable{}, "/").has_value());
}

TEST(ResolveAssetRequest, StaticAndOwnedBodiesServeTheSameBytes) {
  // Static storage keeps the bytes behind the span alive longer than the table.
  static const std::string stored = brotli_compressed(kScript);
  AssetTable table;
  table.add_static("/a.js", as_bytes(stored));
  table.add("/b.js", stored);
  EXPECT_EQ(resolve_asset_request(table, "/a.js")->bytes, kScript);
  EXPECT_EQ(resolve_asset_request(table, "/b.js")->bytes, kScript);
}

TEST(PercentDecode, DecodesValidEscapesAndKeepsMalformedOnes) {
  EXPECT_EQ(percent_decode("/a%20b%2Fc"), "/a b/c");
  // "%zz" has no hex digits and "%4" has only one, so both stay as written instead of being
  // dropped or failing the call.
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("100%"), "100%");
}

TEST(SniffContentType, KnowsTheFileKindsAPageShips) {
  using namespace std::string_literals;
  // The RIFF entry needs its s suffix: built from a plain literal, the string would end at the
  // first zero byte, before "WEBP". std::nullopt stands for bytes that match no known kind, empty
  // input included.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {kPng, "image/png"},
      {"\xff\xd8\xff\xe0", "image/jpeg"},
      {"GIF89a...", "image/gif"},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
      {"wOFF", "application/font-woff"},
      {"\n <html lang=de>", "text/html"},
      {"<!-- note -->", "text/html"},
      {"<p>", "text/html"},
      {"<pre>", std::nullopt},  // "<P" must be followed by a space or ">"
      {"<?xml version='1.0'?>", "text/xml"},
      {"body { color: red }", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [bytes, type] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(sniff_content_type(bytes), type);
  }
}

TEST(BrotliDecompress, RoundTripsLargeBodiesAndRefusesDamagedOnes) {
  // Incompressible bytes make a stream far longer than one 4,096-byte input chunk.
  std::mt19937 random(7);
  std::string big(200'000, '\0');
  for (char& c : big) c = static_cast<char>(random());
  const std::string stored = brotli_compressed(big);
  // Guards the premise of the test: a shorter stream would no longer span several input chunks.
  ASSERT_GT(stored.size(), 3 * 4096u);

  EXPECT_EQ(brotli_decompress(as_bytes(stored)), big);
  // Compressing nothing still yields a stream, which decodes to an empty string. The last check
  // passes no bytes at all, which is no stream and therefore an error.
  EXPECT_EQ(brotli_decompress(as_bytes(brotli_compressed(""))), "");

  const std::string truncated = stored.substr(0, stored.size() - 10);
  EXPECT_EQ(brotli_decompress(as_bytes(truncated)), std::nullopt);
  // The stream is complete and decodes to "abc", yet the four bytes after its end make the whole
  // input invalid.
  const std::string trailing = brotli_compressed("abc") + "junk";
  EXPECT_EQ(brotli_decompress(as_bytes(trailing)), std::nullopt);
  EXPECT_EQ(brotli_decompress({}), std::nullopt);
}

TEST(AssetTable, ListsDecompressedEntriesInKeyOrderWithoutBrokenOnes) {
  AssetTable table;
  table.add("/b", brotli_compressed("2"));
  table.add("/a", brotli_compressed("1"));
  table.add("/broken", "xx");
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(table.entries(), (Entries{{"/a", "1"}, {"/b", "2"}}));
  // contains() looks only at the key, so true is no promise that get() will return a body.
  EXPECT_TRUE(table.contains("/broken"));
  EXPECT_EQ(table.get("/broken"), std::nullopt);
  EXPECT_EQ(table.get("/c"), std::nullopt);
}

}  // namespace
}  // namespace quorvel::context
