#pragma once
// The embedded files of the web UI: key → Brotli-compressed bytes, decompressed per lookup.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvel::context {

// Decompresses a whole Brotli stream, feeding the decoder at most 4,096 bytes at a time.
// None when the stream is corrupt, truncated or followed by stray bytes.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed);

class AssetTable {
 public:
  // Bytes that outlive the table, such as the generated static arrays; never copied.
  void add_static(std::string key, std::span<const std::uint8_t> brotli);
  // Bytes the table keeps alive itself (tables built at run time, tests).
  void add(std::string key, std::string brotli);

  // The decompressed bytes stored under exactly this key, freshly decompressed; none when
  // the key is absent or its body does not decompress.
  std::optional<std::string> get(std::string_view key) const;
  bool contains(std::string_view key) const;

  // Every key with its decompressed bytes, in key order; bodies that do not decompress
  // are left out.
  std::vector<std::pair<std::string, std::string>> entries() const;
  std::size_t size() const { return bodies_.size(); }

 private:
  struct Body {
    std::span<const std::uint8_t> bytes;
    std::shared_ptr<const std::string> owner;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Body, Hash, std::equal_to<>> bodies_;
};

}  // namespace quorvel::context
