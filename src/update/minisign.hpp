#pragma once
// minisign public keys and signatures (Ed25519 over the file, or over its BLAKE2b-512 digest
// in the prehashed form), checked with OpenSSL. Only the two text formats are parsed here.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel::update {

struct PublicKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

// Strict base64 (RFC 4648 with padding); none for any other text.
std::expected<std::string, std::string> decode_base64(std::string_view text);

// The public-key file's text: a comment line and the key line.
std::expected<PublicKey, std::string> parse_public_key_file(std::string_view text);

// The updater's setting: the base64 of the public-key file.
std::expected<PublicKey, std::string> parse_public_key_setting(std::string_view base64);

struct Signature {
  bool prehashed = false;  // "ED": the signature covers the file's BLAKE2b-512 digest
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<uint8_t, 64> global_signature{};  // covers signature and trusted comment
};

// The plain form's check needs the whole package in memory at once; larger packages must be
// signed prehashed, which is checked as it streams.
inline constexpr uint64_t kMaxPlainSignedBytes = uint64_t{64} << 20;

// The refusal of a plain-form package above the limit.
std::string plain_signature_too_large(uint64_t max_plain_bytes);

// The signature file's text: untrusted comment, signature, trusted comment, global signature.
std::expected<Signature, std::string> parse_signature(std::string_view text);

// Everything that can be checked before the package is there: the text parses, names `key`,
// and its trusted comment is the one signed with it. Only then may the comment be believed.
std::expected<Signature, std::string> check_signature_text(std::string_view text, const PublicKey& key);

// The bytes read from `fd` (from its start) against a signature that passed
// check_signature_text. The plain form is refused above `max_plain_bytes`.
std::expected<void, std::string> verify_package(int fd, const Signature& signature, const PublicKey& key,
                                                uint64_t max_plain_bytes = kMaxPlainSignedBytes);

// Both checks; the verified trusted comment. The caller keeps the descriptor and installs
// from it, so what was checked is what runs.
std::expected<std::string, std::string> verify_fd(int fd, std::string_view signature_text,
                                                  const PublicKey& key);

}  // namespace quorvel::update
