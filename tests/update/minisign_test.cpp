/*
 * Runs the signature verifier over packages signed by the minisign tool, first intact and then
 * tampered with. The fixture makes two key pairs, parses the public half of one and writes the
 * files to sign; verify_path opens a package and hands its descriptor, the signature text and the
 * key to verify_fd. Refusals are told apart by their German error texts. The last tests give the
 * key-setting and Base64 parsers their input directly.
 */
#include "update/minisign.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.hpp"
#include "update/minisign_keys.hpp"

namespace quorvel::update::testing {

namespace {

using quorvel::testing::TempDir;
using quorvel::testing::write_file;

// A file that cannot be opened gives a text none of the cases expects, so it cannot pass for a
// refusal by the verifier.
std::expected<std::string, std::string> verify_path(const std::filesystem::path& file, const std::string& sig,
                                                    const PublicKey& key) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string("open failed"));
  auto result = verify_fd(fd, sig, key);
  close(fd);
  return result;
}

class Verifier : public ::testing::Test {
 protected:
  TempDir dir;
  // The key pairs are written into dir and key is parsed from ours, so the members must stay in
  // this order.
  MinisignKey ours{dir.path(), "ours"};
  MinisignKey theirs{dir.path(), "theirs"};
  PublicKey key = *parse_public_key_setting(ours.public_key_setting());
  std::filesystem::path package = dir / "package.bin";
  std::filesystem::path other = dir / "other.bin";

  // RefusesEveryForgery also calls this between its cases to undo their changes to the package.
  void SetUp() override {
    write_file(package, std::string(200'000, 'q') + "the launcher");
    write_file(other, "another file");
  }
};

TEST_F(Verifier, TheSettingIsTheBase64OfTheKeyFile) {
  // 152 characters are 38 groups of four, so the key file has 112 to 114 bytes.
  EXPECT_EQ(ours.public_key_setting().size(), 152u);
  auto from_file = parse_public_key_file(ours.public_key_file());
  ASSERT_TRUE(from_file) << from_file.error();
  EXPECT_EQ(from_file->key, key.key);
  EXPECT_EQ(from_file->key_id, key.key_id);
}

TEST_F(Verifier, AcceptsBothSignatureFormsOfMinisign) {
  for (bool legacy : {false, true}) {
    auto good = verify_path(package, ours.sign(package, legacy), key);
    EXPECT_TRUE(good) << (legacy ? "legacy: " : "prehashed: ") << good.error();
  }
}

TEST_F(Verifier, RefusesEveryForgery) {
  const std::string good = ours.sign(package);
  std::string truncated = good.substr(0, good.size() / 2);
  std::string changed_comment = good;
  // The searched text is 18 characters long with its newline, so the X replaces the first
  // character of the comment. The newline keeps the search from stopping inside "untrusted
  // comment: ".
  changed_comment.replace(changed_comment.find("\ntrusted comment: ") + 18, 1, "X");

  struct Case {
    const char* name;
    std::function<void()> tamper;
    std::string signature;
    const char* expected;
  };
  // Signatures are made while this table is built, before any tampering, so they belong to the
  // intact files.
  const Case cases[] = {
      {"one changed byte", [&] { write_file(package, std::string(200'000, 'q') + "the launcheR"); }, good,
       "das Paket passt nicht zur Signatur"},
      {"legacy with one changed byte",
       [&] { write_file(package, std::string(200'000, 'q') + "tha launcher"); }, ours.sign(package, true),
       "das Paket passt nicht zur Signatur"},
      {"another key", {}, theirs.sign(package), "mit einem anderen Schlüssel signiert"},
      {"another file's signature", {}, ours.sign(other), "das Paket passt nicht zur Signatur"},
      {"truncated signature", {}, truncated, "Signatur ungültig"},
      {"changed trusted comment", {}, changed_comment, "der signierte Kommentar wurde verändert"},
      {"no signature", {}, "", "Signatur ungültig"},
  };
  for (const auto& c : cases) {
    SetUp();
    // Cases given {} hold an empty function, which must not be called.
    if (c.tamper) c.tamper();
    auto result = verify_path(package, c.signature, key);
    ASSERT_FALSE(result) << c.name;
    EXPECT_NE(result.error().find(c.expected), std::string::npos) << c.name << ": " << result.error();
  }
}

TEST_F(Verifier, TheVerifiedTrustedCommentIsHandedBack) {
  auto comment =
      verify_path(package, ours.sign(package, false, "version:1.2.3\tplatform:linux-x86_64-deb"), key);
  ASSERT_TRUE(comment) << comment.error();
  EXPECT_EQ(*comment, "version:1.2.3\tplatform:linux-x86_64-deb");
}

// The plain form is checked over the whole file in memory: only up to its limit.
TEST_F(Verifier, ThePlainFormIsCheckedOnlyUpToItsLimit) {
  // The refusal text below spells the limit out, so it has to change along with the constant.
  const std::string at_limit(kMaxPlainSignedBytes, 'p');
  // The limit itself is still allowed; one byte more is refused.
  for (const std::string& content : {at_limit, at_limit + "!"}) {
    write_file(package, content);
    auto result = verify_path(package, ours.sign(package, true), key);
    if (content.size() <= kMaxPlainSignedBytes) {
      EXPECT_TRUE(result) << result.error();
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(
          result.error(),
          "Signatur abgelehnt: die Signatur ohne Vorab-Hash ist nur für Pakete bis 67108864 Bytes erlaubt");
    }
  }
  // The prehashed form streams: no such limit.
  EXPECT_TRUE(verify_path(package, ours.sign(package), key));
}

TEST(PublicKeySetting, RefusesWhatIsNoMinisignKey) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "kein öffentlicher Schlüssel eingebaut"},
      {"not base64!", "kein gültiges Base64"},
      {"dW50cnVzdGVkIGNvbW1lbnQ6IHgKUldRPQo=", "kein Ed25519-Schlüssel"},  // a key line of two bytes
      {"aGVsbG8=", "eine Kommentarzeile und eine Schlüsselzeile"},
  };
  for (const auto& [setting, expected] : cases) {
    auto key = parse_public_key_setting(setting);
    ASSERT_FALSE(key) << setting;
    EXPECT_NE(key.error().find(expected), std::string::npos) << setting << ": " << key.error();
  }
}

TEST(Base64, DecodesPaddingExactly) {
  // Four characters with one padding sign give two bytes; padding in the middle or a length of
  // three is refused.
  EXPECT_EQ(*decode_base64("aGk="), "hi");
  EXPECT_EQ(*decode_base64("aGVsbG8h"), "hello!");
  EXPECT_FALSE(decode_base64("aG=k"));
  EXPECT_FALSE(decode_base64("aGk"));
}

}  // namespace
}  // namespace quorvel::update::testing
