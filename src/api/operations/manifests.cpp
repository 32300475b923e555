/*
 * Requests a version's manifest and downloads single files of it. The manifest comes back as
 * parsed entries, while a file's content goes to a sink the caller supplies.
 */
#include "api/operations/manifests.hpp"

#include "api/rest/answer_reader.hpp"
#include "api/rest/executor.hpp"

namespace quorvel::api::operations {

namespace {

constexpr rest::Operation<rest::GetManifestError, std::vector<ManifestEntry>> kGetManifest{
    "GET", "/api/manifest", rest::Auth::Bearer};
// RawAnswer marks an answer that is not read into a record; the public function therefore returns
// Call<void>.
constexpr rest::Operation<rest::DownloadFileByPathError, rest::RawAnswer> kDownloadFileByPath{
    "GET", "/api/manifest/{versionSlug}/file", rest::Auth::Bearer};

}  // namespace

Call<std::vector<ManifestEntry>, rest::GetManifestError> get_manifest(Configuration config,
                                                                      std::string version) {
  return rest::execute(kGetManifest, std::move(config), {}, rest::QueryPairs().add("version", version));
}

Call<void, rest::DownloadFileByPathError> download_file_by_path(Configuration config,
                                                                std::string version_slug, std::string path,
                                                                rest::RawBodySink sink) {
  // The file path travels as a query value, so slashes in it add no route segments. std::nullopt
  // fills the body position to reach the sink.
  return rest::execute(kDownloadFileByPath, std::move(config), {rest::encode_path_segment(version_slug)},
                       rest::QueryPairs().add("path", path), std::nullopt, std::move(sink));
}

}  // namespace quorvel::api::operations
