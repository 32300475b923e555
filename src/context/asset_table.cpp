/*
 * Keeps Brotli-compressed bodies by key and unpacks them anew for each read. Both add methods
 * store a span, with an owner beside it only when the table itself must keep the bytes alive. get
 * and entries pass that span to brotli_decompress, and a failed decompression never yields partial
 * output.
 */
#include "context/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace quorvel::context {

namespace {

constexpr std::size_t kChunk = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

}  // namespace

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::string out;
  std::uint8_t buffer[kChunk];
  std::size_t offset = 0;
  for (;;) {
    if (offset == compressed.size()) return std::nullopt;  // truncated
    // Each round hands the decoder at most one chunk of input it has not seen yet.
    std::size_t avail_in = std::min(kChunk, compressed.size() - offset);
    const std::size_t given = avail_in;
    const std::uint8_t* next_in = compressed.data() + offset;
    BrotliDecoderResult result;
    // The decoder advances next_in and lowers avail_in itself, so repeated rounds continue in the
    // same input while the output buffer is emptied and reused.
    do {
      std::uint8_t* next_out = buffer;
      std::size_t avail_out = kChunk;
      result =
          BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
      out.append(reinterpret_cast<const char*>(buffer), kChunk - avail_out);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    // Counts only the bytes consumed. If a stream ends after 90 of 100 bytes, offset is 90 and the
    // check for stray bytes rejects the input.
    offset += given - avail_in;
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (offset != compressed.size()) return std::nullopt;  // stray bytes after the stream
      break;
    }
  }
  return out;
}

void AssetTable::add_static(std::string key, std::span<const std::uint8_t> brotli) {
  bodies_.insert_or_assign(std::move(key), Body{brotli, nullptr});
}

void AssetTable::add(std::string key, std::string brotli) {
  // The string moves to its final place before the span is taken, since moving a short string
  // afterwards could leave the span dangling. Copies of the table share this owner.
  auto owner = std::make_shared<const std::string>(std::move(brotli));
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(owner->data()), owner->size());
  bodies_.insert_or_assign(std::move(key), Body{bytes, std::move(owner)});
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
  // The transparent hash and comparison let a string_view be looked up without building a
  // std::string.
  auto it = bodies_.find(key);
  if (it == bodies_.end()) return std::nullopt;
  return brotli_decompress(it->second.bytes);
}

bool AssetTable::contains(std::string_view key) const { return bodies_.find(key) != bodies_.end(); }

std::vector<std::pair<std::string, std::string>> AssetTable::entries() const {
  std::vector<std::pair<std::string, std::string>> all;
  for (const auto& [key, body] : bodies_) {
    if (auto bytes = brotli_decompress(body.bytes)) all.emplace_back(key, std::move(*bytes));
  }
  // The map has no defined order, so sorting is what gives key order; keys are unique, so the
  // bodies never decide.
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace quorvel::context
