/*
 * Writes install progress as JSON text from InstallProgress's own field table.
 */
#include "games/views.hpp"

namespace quorvel::games {

std::string install_progress_json(const InstallProgress& progress) { return app::encode_json(progress); }

}  // namespace quorvel::games
