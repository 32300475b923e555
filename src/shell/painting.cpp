/*
 * Looks through the DRM folder for a render node and, if this process can open none for reading
 * and writing, sets the CPU painting variable in its own environment.
 */
#include "shell/painting.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quorvel::shell {

namespace {

constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

}  // namespace

bool has_gpu_render_node(const std::filesystem::path& dri_folder) {
  // With an error code, a folder that is missing gives an empty walk, hence false.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dri_folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") && ::access(entry.path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

void paint_on_cpu_without_gpu() {
  if (std::getenv(kCpuPaintingVariable) != nullptr || has_gpu_render_node()) return;
  ::setenv(kCpuPaintingVariable, "1", 0);
}

}  // namespace quorvel::shell
