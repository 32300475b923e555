#include "games/views.hpp"

namespace quorvel::games {

std::string install_progress_json(const InstallProgress& progress) {
  return "{\"downloadedBytes\":" + std::to_string(progress.downloaded_bytes) +
         ",\"totalBytes\":" + std::to_string(progress.total_bytes) + "}";
}

}  // namespace quorvel::games
