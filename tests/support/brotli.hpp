#pragma once
// Assets are stored brotli-compressed; tests build their tables with this.
#include <string>
#include <string_view>

namespace quorvel::testing {

std::string brotli_compressed(std::string_view bytes);

}  // namespace quorvel::testing
