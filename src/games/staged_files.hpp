#pragma once
// What the swap may move in: the staging folder this installation created, with every file it
// checked under its name. Another launcher, a cleaning tool or the player can take the folder
// or a file away during a long download; the files already checked were read through their
// descriptors, so only a look at the folder itself before the swap can tell.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "games/swap.hpp"
#include "platform/folder_fd.hpp"

namespace quorvel::games {

struct StagedFile {
  std::string file_name;           // as the manifest gives it, for the player's text
  std::filesystem::path relative;  // below the staging folder
  platform::FileId id;
};

// Nothing, or the player's text naming what is missing or was replaced. Blocking.
std::expected<void, std::string> check_staged_files(const InstallFolders& folders,
                                                    const platform::FileId& staging,
                                                    const std::vector<StagedFile>& files);

}  // namespace quorvel::games
