#pragma once
// SHA-256 of a file as it streams past, and the size and digest check against its entry.
#include <openssl/evp.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "games/views.hpp"

namespace quorvel::games {

class Sha256 {
 public:
  Sha256();
  void update(std::span<const char> bytes);
  // 64 lower-case hexadecimal digits; the state is finished afterwards.
  std::string finish_hex();

 private:
  struct Free {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> ctx_;
};

// Size first (a wrong size never reaches the digest), then the digest, letters compared
// without regard to case.
std::expected<void, std::string> verify_download(const ManifestEntryView& entry, int64_t received,
                                                 Sha256& digest);

}  // namespace quorvel::games
