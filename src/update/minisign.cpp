/*
 * Reads minisign keys and signatures and verifies a package against them with OpenSSL's Ed25519.
 * check_signature_text needs no package: it parses the text, compares key ids and verifies the
 * global signature. verify_package then reads the file and verifies the main signature, either
 * over its BLAKE2b hash or over its plain bytes. It checks neither the key id nor the trusted
 * comment, so a Signature that comes straight from parse_signature has to pass
 * check_signature_text's tests as well. verify_fd runs both steps in that order.
 */
#include "update/minisign.hpp"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "update/texts.hpp"

namespace quorvel::update {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The lines of a text, without their "\n" or "\r\n" ends; a final line end adds no line.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Copies exactly N bytes without a check of its own; callers test the decoded length first.
template <size_t N>
void copy_bytes(std::array<uint8_t, N>& out, std::string_view bytes) {
  std::memcpy(out.data(), bytes.data(), N);
}

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Ed25519 hashes internally, so no digest is named and the whole message is passed in one call.
// OpenSSL returns 1 for a good signature and 0 or a negative number otherwise, hence the
// comparisons with 1.
bool ed25519_verify(const PublicKey& key, const uint8_t* sig, const void* message, size_t size) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), sig, 64, static_cast<const unsigned char*>(message), size) == 1;
}

// Reads the whole file behind fd from offset 0, feeding each piece to `sink`.
template <class Sink>
std::expected<void, std::string> read_all(int fd, Sink&& sink) {
  std::vector<char> buffer(1 << 16);
  off_t offset = 0;
  for (;;) {
    // pread leaves the descriptor's own position alone, so the result does not depend on where an
    // earlier reader or writer stopped.
    const ssize_t n = pread(fd, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::string(kPackageNotReadPrefix) + std::strerror(errno));
    if (n == 0) return {};
    if (!sink(buffer.data(), static_cast<size_t>(n))) return std::unexpected(std::string(kChecksumFailed));
    offset += n;
  }
}

}  // namespace

std::expected<std::string, std::string> decode_base64(std::string_view text) {
  auto bad = [] { return std::unexpected(std::string(kNotBase64)); };
  if (text.empty() || text.size() % 4 != 0) return bad();
  size_t padding = 0;
  // EVP_DecodeBlock ignores white space at the ends, so the alphabet is checked here to accept one
  // strict form only.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    // Padding may stand only in the last two places with nothing else after it: "AB=C" fails at C,
    // because padding is already 1.
    if (c == '=' && i + 2 >= text.size()) {
      ++padding;
    } else if (!alphabet || padding > 0) {
      return bad();
    }
  }
  // Four characters make three bytes. For "QQ==" the decoder reports 3, padding is 2, and one byte
  // remains.
  std::string out(text.size() / 4 * 3, '\0');
  const int n =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return bad();
  // EVP_DecodeBlock counts the padding as zero bytes.
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

std::expected<PublicKey, std::string> parse_public_key_file(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) {
    return std::unexpected(std::string(kKeyLinesMissing));
  }
  auto raw = decode_base64(lines[1]);
  // 42 bytes are the algorithm mark (2), the key id (8) and the Ed25519 key (32), which gives the
  // offsets 2 and 10 below.
  if (!raw || raw->size() != 42 || !raw->starts_with("Ed")) {
    return std::unexpected(std::string(kKeyNotEd25519));
  }
  PublicKey key;
  copy_bytes(key.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(key.key, std::string_view(*raw).substr(10, 32));
  return key;
}

// The setting is a whole key file encoded once more in base64, so it is decoded twice: here into
// the file's two lines, then its second line in parse_public_key_file.
std::expected<PublicKey, std::string> parse_public_key_setting(std::string_view base64) {
  if (base64.empty()) return std::unexpected(std::string(kNoBuiltInKey));
  auto file = decode_base64(base64);
  if (!file) return std::unexpected(std::string(kBuiltInKeyPrefix) + file.error());
  return parse_public_key_file(*file);
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
  auto bad = [](std::string_view why) {
    return std::unexpected(std::string(kSignatureInvalidPrefix) + std::string(why));
  };
  const auto lines = lines_of(text);
  if (lines.size() != 4) return bad(kSignatureNotFourLines);
  if (!lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) return bad(kSignatureNoComment);
  auto raw = decode_base64(lines[1]);
  // 74 bytes are the algorithm mark (2), the key id (8) and the signature (64).
  if (!raw || raw->size() != 74) return bad(kSignatureLineIncomplete);
  Signature sig;
  // The marks differ only in case: "ED" signs the BLAKE2b-512 hash of the file, "Ed" the file's
  // bytes themselves. verify_package chooses its path by this flag.
  if (raw->starts_with("ED")) {
    sig.prehashed = true;
  } else if (!raw->starts_with("Ed")) {
    return bad(kSignatureUnknownAlgorithm);
  }
  copy_bytes(sig.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(sig.signature, std::string_view(*raw).substr(10, 64));
  // Stored without its prefix, because the global signature covers only the text after it.
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64) return bad(kGlobalSignatureIncomplete);
  copy_bytes(sig.global_signature, *global);
  return sig;
}

std::string plain_signature_too_large(uint64_t max_plain_bytes) {
  return std::string(kPlainSignatureTooLargePrefix) + std::to_string(max_plain_bytes) + " Bytes erlaubt";
}

std::expected<Signature, std::string> check_signature_text(std::string_view text, const PublicKey& key) {
  auto sig = parse_signature(text);
  if (!sig) return std::unexpected(sig.error());
  // Compared first, so that a signature made with another key is reported as such and not as a
  // changed comment. The id alone proves nothing; the verification below does.
  if (sig->key_id != key.key_id) return std::unexpected(std::string(kSignedByOtherKey));
  // The trusted comment is signed together with the signature; a changed one is a forgery.
  std::string global(reinterpret_cast<const char*>(sig->signature.data()), sig->signature.size());
  global += sig->trusted_comment;
  if (!ed25519_verify(key, sig->global_signature.data(), global.data(), global.size())) {
    return std::unexpected(std::string(kTrustedCommentChanged));
  }
  return sig;
}

std::expected<void, std::string> verify_package(int fd, const Signature& sig, const PublicKey& key,
                                                uint64_t max_plain_bytes) {
  const std::string mismatch(kSignatureMismatch);
  if (sig.prehashed) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1) {
      return std::unexpected(std::string(kBlake2bUnavailable));
    }
    // Hashed in pieces of at most 64 KiB, so a prehashed package needs no size limit here and is
    // never held in memory as a whole.
    auto read =
        read_all(fd, [&](const char* data, size_t n) { return EVP_DigestUpdate(ctx.get(), data, n) == 1; });
    if (!read) return read;
    unsigned char digest[64];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1 || size != 64) {
      return std::unexpected(std::string(kBlake2bFailed));
    }
    // The signed message is the 64-byte digest, not the file.
    if (!ed25519_verify(key, sig.signature.data(), digest, size)) return std::unexpected(mismatch);
    return {};
  }
  // A plain signature covers the file's bytes, which Ed25519 needs in memory all at once;
  // max_plain_bytes bounds that memory.
  const std::string too_large = plain_signature_too_large(max_plain_bytes);
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::unexpected(std::string(kPackageNotReadPrefix) + std::strerror(errno));
  // Tested before the reserve below, which would otherwise allocate whatever size the file has.
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > max_plain_bytes)
    return std::unexpected(too_large);
  std::string bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  bool over = false;
  auto read = read_all(fd, [&](const char* data, size_t n) {
    // Counted while read as well: a file that grew after its size was taken gets no further.
    over = bytes.size() + n > max_plain_bytes;
    if (!over) bytes.append(data, n);
    return !over;
  });
  // Asked before `read`: when the sink stops for size, read_all returns its checksum error, which
  // would hide the real cause.
  if (over) return std::unexpected(too_large);
  if (!read) return read;
  if (!ed25519_verify(key, sig.signature.data(), bytes.data(), bytes.size()))
    return std::unexpected(mismatch);
  return {};
}

// The package is not read until the signature text has passed. The returned comment is covered by
// the verified global signature, so its tokens can then be compared with the expected release, as
// check_signed_for does.
std::expected<std::string, std::string> verify_fd(int fd, std::string_view signature_text,
                                                  const PublicKey& key) {
  auto sig = check_signature_text(signature_text, key);
  if (!sig) return std::unexpected(sig.error());
  if (auto good = verify_package(fd, *sig, key); !good) return std::unexpected(good.error());
  return sig->trusted_comment;
}

}  // namespace quorvel::update
