/*
 * Compares the JSON texts built for command answers with exact strings: single integers and texts,
 * lists, the update context, and reply, which turns a std::expected into an answer. Exact strings
 * also fix the key order and the escapes.
 */
#include "ipc/encoding.hpp"

#include <gtest/gtest.h>

#include "app/local_commands.hpp"
#include "app/view_json.hpp"

namespace quorvel::ipc {
namespace {

TEST(EncodingTest, ScalarsAndTexts) {
  EXPECT_EQ(encode_null(), "null");
  EXPECT_EQ(encode_integer(-42), "-42");
  // This is 2^53 + 1, which a double cannot hold; going through one would change the last digit.
  EXPECT_EQ(encode_integer(9007199254740993), "9007199254740993");
  EXPECT_EQ(encode_texts({}), "[]");
  EXPECT_EQ(encode_texts({"a@b.de", "spieler"}), R"(["a@b.de","spieler"])");
  // Quote, backslash and line feed escaped; byte 1 as \u0001; "/" and UTF-8 as they stand.
  EXPECT_EQ(encode_text("\"\\\n\x01/\xC3\xBC\t\b\f\r\x1f"),
            "\"\\\"\\\\\\n\\u0001/\xC3\xBC\\t\\b\\f\\r\\u001f\"");
}

TEST(EncodingTest, UpdateContextKeysInOrder) {
  EXPECT_EQ(app::json_write_update_context({"nsis", true}), R"({"installKind":"nsis","gameRunning":true})");
  EXPECT_EQ(app::json_write_update_context({"other", false}),
            R"({"installKind":"other","gameRunning":false})");
}

TEST(EncodingTest, ReplyKeepsErrorTextsAndEncodesValues) {
  EXPECT_EQ(*reply(std::expected<void, std::string>{}), "null");
  // The error passes as plain text, without the quotes a JSON string would get.
  EXPECT_EQ(reply(std::expected<void, std::string>(std::unexpected("Fehler"))).error(), "Fehler");
  EXPECT_EQ(*reply(std::expected<int64_t, std::string>(7), encode_integer), "7");
  EXPECT_EQ(reply(std::expected<int64_t, std::string>(std::unexpected("kaputt")), encode_integer).error(),
            "kaputt");
}

TEST(EncodingTest, TheSignedInUserOfTheAccountCommands) {
  // The umlaut stays as its two UTF-8 bytes, while the quotes and byte 1 are escaped.
  EXPECT_EQ(app::encode_json(std::vector<std::string>{"a@b.de", "J\u00f6rg \"J\"\x01"}),
            "[\"a@b.de\",\"J\xC3\xB6rg \\\"J\\\"\\u0001\"]");
}

}  // namespace
}  // namespace quorvel::ipc
