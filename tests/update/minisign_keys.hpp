#pragma once
// Keys and signatures made by the minisign tool, so the verifier is checked against an
// independent implementation.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace quorvel::update::testing {

class MinisignKey {
 public:
  // A new unencrypted key pair in `folder`, its files named after `name`.
  MinisignKey(const std::filesystem::path& folder, const std::string& name)
      : pub_(folder / (name + ".pub")), sec_(folder / (name + ".key")) {
    run("minisign -G -W -p '" + pub_.string() + "' -s '" + sec_.string() + "' >/dev/null");
  }

  std::string public_key_file() const { return quorvel::testing::read_file(pub_); }

  // The updater's setting: base64 of the public-key file.
  std::string public_key_setting() const {
    const std::string file = public_key_file();
    std::string out(4 * ((file.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                    reinterpret_cast<const unsigned char*>(file.data()), static_cast<int>(file.size()));
    return out;
  }

  // The signature file's text for `file`; `legacy` signs the file itself, else its digest.
  // Without a trusted comment minisign writes its own (time stamp and file name).
  std::string sign(const std::filesystem::path& file, bool legacy = false,
                   const std::string& trusted_comment = {}) const {
    const std::string sig = file.string() + ".minisig";
    const std::string comment = trusted_comment.empty() ? "" : "-t '" + trusted_comment + "' ";
    run("minisign -S -q " + std::string(legacy ? "-l " : "") + comment + "-s '" + sec_.string() + "' -m '" +
        file.string() + "' -x '" + sig + "' </dev/null >/dev/null");
    return quorvel::testing::read_file(sig);
  }

  // As the release process signs a package: for one version and one platform key of the feed.
  std::string sign_release(const std::filesystem::path& file, const std::string& version,
                           const std::string& platform_key, bool legacy = false) const {
    return sign(file, legacy, "version:" + version + " platform:" + platform_key);
  }

 private:
  static void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
  std::filesystem::path pub_, sec_;
};

}  // namespace quorvel::update::testing
