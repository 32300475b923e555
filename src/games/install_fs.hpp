#pragma once
// The folder operations of an installation's swap and clean-up, behind a seam so a failure
// at any one step can be provoked in a test. All calls block: run them on the blocking pool.
#include <expected>
#include <filesystem>
#include <string>

#include "platform/remove_tree.hpp"

namespace quorvel::games {

class InstallFs {
 public:
  virtual ~InstallFs() = default;
  // A test that fails counts as "does not exist".
  virtual bool exists(const std::filesystem::path& path) const;
  // A folder with all its content, by descriptor (see platform::remove_tree). Errors are
  // the system's text, "... (os error N)".
  virtual std::expected<void, std::string> remove_all(const platform::TreeRemoval& removal) const;
  virtual std::expected<void, std::string> rename(const std::filesystem::path& from,
                                                  const std::filesystem::path& to) const;
  // Forces a folder's entries to disk; best effort.
  virtual void sync_folder(const std::filesystem::path& folder) const;
  // Forces everything written to the file system that holds the folder to disk, reporting
  // any write-back failure since the folder was opened or not yet reported to anyone.
  virtual std::expected<void, std::string> sync_file_system(const std::filesystem::path& folder) const;
};

// The real file system.
const InstallFs& real_install_fs();

// Every folder at and below root, so the names of renamed and new files survive a power loss.
void sync_folder_tree(const InstallFs& files, const std::filesystem::path& root);

}  // namespace quorvel::games
