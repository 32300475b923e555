/*
 * Compares the staging folder and the files in it with the identities recorded earlier, and stops
 * at the first one that differs. File contents are not read again.
 */
#include "games/staged_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "games/texts.hpp"

namespace quorvel::games {

std::expected<void, std::string> check_staged_files(const InstallFolders& folders,
                                                    const platform::FileId& staging,
                                                    const std::vector<StagedFile>& files) {
  // Found the way the swap's rename will find it, from the download folder, no link taken.
  auto folder = platform::open_folder_inside(folders.download_dir,
                                             folders.staging.lexically_relative(folders.download_dir));
  // A folder that cannot be opened or identified gets the same answer as a replaced one.
  const auto held = folder ? platform::id_of(folder->get()) : std::unexpected(folder.error());
  if (!held || *held != staging) return std::unexpected(std::string(kStagingReplaced));
  for (const StagedFile& file : files) {
    // Starts from the descriptor just checked, so a later change of the staging path cannot
    // redirect the lookup.
    auto parent = platform::open_folder_inside(folder->get(), file.relative.parent_path());
    struct stat st {};
    const bool there =
        parent && ::fstatat(parent->get(), file.relative.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // `there` is tested first because st is filled only then.
    if (!there || !S_ISREG(st.st_mode) || platform::FileId::of(st) != file.id) {
      return std::unexpected(staged_file_replaced_text(file.file_name));
    }
  }
  return {};
}

}  // namespace quorvel::games
