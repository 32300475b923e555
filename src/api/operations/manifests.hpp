/*
 * Declares the calls that fetch a version's file list and download one file from it.
 */
#pragma once
// REST operations of the group "manifests".
#include "api/operations/call.hpp"
#include "api/records/games.hpp"

namespace quorvel::api::operations {

Call<std::vector<ManifestEntry>, rest::GetManifestError> get_manifest(Configuration config,
                                                                      std::string version);
// The Call itself carries no content: the bytes go to the sink, which is taken by value and moved
// onward.
Call<void, rest::DownloadFileByPathError> download_file_by_path(Configuration config,
                                                                std::string version_slug, std::string path,
                                                                rest::RawBodySink sink);

}  // namespace quorvel::api::operations
