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

// The signature file's text: untrusted comment, signature, trusted comment, global signature.
std::expected<Signature, std::string> parse_signature(std::string_view text);

// Checks the bytes read from `fd` (from its start) against the signature text and the key.
// The caller keeps the descriptor and installs from it, so what was checked is what runs.
std::expected<void, std::string> verify_fd(int fd, std::string_view signature_text, const PublicKey& key);

}  // namespace quorvel::update
