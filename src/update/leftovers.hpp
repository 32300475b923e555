#pragma once
// What a self-update killed in its middle leaves behind, removed at the next start.
#include <filesystem>
#include <functional>
#include <string>

namespace quorvel::update {

// Removes the download folders "quorvel-update-XXXXXX" in `temp_dir` (earlier builds
// downloaded there) that hold nothing but their package file, and the copies ".<name>.update-XXXXXX" that
// wait beside the image for their rename: beside `image` and, when it is a link, beside the file it leads to
// (empty: not an AppImage). Only what belongs to this user, has exactly these names, is a real folder or file
// (no link) and is held open by no process of this user (another launcher's update in its middle). Each
// removal that fails gives one `warn` line with its cause.
void remove_update_leftovers(const std::filesystem::path& temp_dir, const std::filesystem::path& image,
                             const std::function<void(std::string)>& warn);

}  // namespace quorvel::update
