/*
 * Compresses a test asset in one call into a buffer of the encoder's worst-case size, and throws
 * if the encoder refuses.
 */
#include "support/brotli.hpp"

#include <brotli/encode.h>

#include <cstdint>
#include <stdexcept>

namespace quorvel::testing {

std::string brotli_compressed(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli could not compress the test asset");
  }
  // size went in as the capacity and came back as the bytes written.
  out.resize(size);
  return out;
}

}  // namespace quorvel::testing
