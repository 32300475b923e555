#pragma once
// How the web process paints when the machine has no GPU to paint with.

#include <filesystem>

namespace quorvel::shell {

// Whether the folder of DRM devices holds a render node this process may open: without one,
// Mesa draws every GL call with its software rasteriser (llvmpipe).
bool has_gpu_render_node(const std::filesystem::path& dri_folder = "/dev/dri");

// Under software GL, WebKit's GPU painting compiles each of Skia's shaders through LLVM on the
// web process's main thread: the first paint of a page with blurs and shadows then takes
// seconds, and every bridge answer waits behind it. Painting on the CPU there draws the same
// pixels (the compositor still draws the blurs) in a fraction of the time and memory. A choice
// made in the environment stays. Call before any thread starts: it sets the environment the
// web process inherits.
void paint_on_cpu_without_gpu();

}  // namespace quorvel::shell
