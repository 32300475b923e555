#pragma once
// The real file system, except that one chosen step of an installation's folder work fails.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "games/swap.hpp"

namespace quorvel::games {

class FaultyFs : public InstallFs {
 public:
  enum class Op {
    None,
    RemoveStaging,
    RemoveBackup,
    MoveAside,
    Activate,
    ActivateAndPutBack,
    SyncFileSystem
  };
  static constexpr std::string_view kDenied = "Permission denied (os error 13)";
  static constexpr std::string_view kBusy = "Device or resource busy (os error 16)";
  static constexpr std::string_view kIo = "Input/output error (os error 5)";

  FaultyFs(Op op, InstallFolders folders) : op_(op), folders_(std::move(folders)) {}

  std::expected<void, std::string> remove_all(const platform::TreeRemoval& removal) const override {
    const std::filesystem::path path = removal.base / removal.inside;
    const bool staging = op_ == Op::RemoveStaging && path == folders_.staging;
    const bool backup = op_ == Op::RemoveBackup && path == folders_.backup;
    if (staging || backup) {
      // Partly removed, as a failure midway leaves it: the first file in name order goes.
      std::vector<std::filesystem::path> names;
      for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path());
      std::sort(names.begin(), names.end());
      if (!names.empty()) std::filesystem::remove_all(names.front());
      return std::unexpected(std::string(kDenied));
    }
    return InstallFs::remove_all(removal);
  }

  std::expected<void, std::string> rename(const std::filesystem::path& from,
                                          const std::filesystem::path& to) const override {
    const bool aside = from == folders_.version && to == folders_.backup;
    const bool activate = from == folders_.staging && to == folders_.version;
    const bool put_back = from == folders_.backup && to == folders_.version;
    if ((op_ == Op::MoveAside && aside) ||
        ((op_ == Op::Activate || op_ == Op::ActivateAndPutBack) && activate) ||
        (op_ == Op::ActivateAndPutBack && put_back)) {
      return std::unexpected(std::string(kBusy));
    }
    return InstallFs::rename(from, to);
  }

  std::expected<void, std::string> sync_file_system(const std::filesystem::path& folder) const override {
    // What the flush pass found: the folder's files in name order, and whether a version
    // had been swapped in by then.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
      if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), folder).generic_string());
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
      std::ifstream in(folder / n, std::ios::binary);
      synced_content[n] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string seen = folder.string() + ":";
    for (const auto& n : names) seen += " " + n;
    if (std::filesystem::exists(folders_.version)) seen += " (version in place)";
    synced.push_back(seen);
    if (op_ == Op::SyncFileSystem) return std::unexpected(std::string(kIo));
    return InstallFs::sync_file_system(folder);
  }
  mutable std::vector<std::string> synced;
  // Each file's content as the flush pass found it.
  mutable std::map<std::string, std::string> synced_content;

 private:
  Op op_;
  InstallFolders folders_;
};

// The real file system, noting the files (relative path, content) a removal took away.
class RemovalWitness : public InstallFs {
 public:
  std::expected<void, std::string> remove_all(const platform::TreeRemoval& removal) const override {
    const std::filesystem::path path = removal.base / removal.inside;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(path, ec), end; !ec && it != end;
         it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      std::ifstream in(it->path(), std::ios::binary);
      removed[{path, std::filesystem::relative(it->path(), path).generic_string()}] =
          std::string(std::istreambuf_iterator<char>(in), {});
    }
    return InstallFs::remove_all(removal);
  }
  // Keyed by the removed folder and the file's path below it.
  mutable std::map<std::pair<std::filesystem::path, std::string>, std::string> removed;
};

}  // namespace quorvel::games
