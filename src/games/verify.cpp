/*
 * Hashes bytes as they arrive through an OpenSSL digest context, then checks a finished download
 * against its manifest entry. Feed each chunk to update in order, then let verify_download call
 * finish_hex, which ends the digest's use.
 */
#include "games/verify.hpp"

#include "games/texts.hpp"
#include "platform/ascii_case.hpp"
#include "platform/fatal.hpp"

namespace quorvel::games {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  // The null test comes first, so a failed allocation never reaches the init call.
  if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) {
    platform::fatal("SHA-256 is not available");
  }
}

void Sha256::update(std::span<const char> bytes) {
  if (!bytes.empty() && EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1) {
    platform::fatal("SHA-256 update failed");
  }
}

std::string Sha256::finish_hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx_.get(), digest, &length) != 1) platform::fatal("SHA-256 failed");
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first: byte 0xa7 appends hex[10] and hex[7], giving "a7".
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0x0f];
  }
  return out;
}

std::expected<void, std::string> verify_download(const ManifestEntryView& entry, int64_t received,
                                                 Sha256& digest) {
  if (received != entry.size) {
    return std::unexpected(unexpected_size_text(entry.file_name, received, entry.size));
  }
  // This consumes the digest, so a second check needs a fresh Sha256.
  const std::string actual = digest.finish_hex();
  if (!platform::equals_ignoring_ascii_case(actual, entry.hash)) {
    return std::unexpected(checksum_mismatch_text(entry.file_name));
  }
  return {};
}

}  // namespace quorvel::games
