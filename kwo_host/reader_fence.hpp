// The kernel's fence around the reader child, where the system has one. On
// Linux the child confines itself before it opens the model: Landlock lets
// it read only beneath the model's folder (and the model file) and write
// nowhere, and a seccomp filter refuses it sockets and starting programs. A
// kernel without Landlock (before 5.13, or with it left out) leaves the
// import's own rule for companions (import/confined_files.hpp) and seccomp.
// On Windows the child's job allows it no process of its own
// (fenced_read_win32.cpp); files are held by the import's rule alone.
#pragma once

#include <filesystem>
#include <string>

namespace kwo_host {

// What fenced a child: the Landlock ABI version applied (0 for none) and
// whether the seccomp filter is in place.
struct ReaderFence {
    int landlockAbi = 0;
    bool seccomp = false;
};

// Confines this process to reading `model` and what lies beneath its
// folder, for good. Applies what the kernel has; nothing on other systems.
ReaderFence fenceReader(const std::filesystem::path& model);

// The Landlock ABI version this kernel offers, 0 for none.
int landlockVersion();

// What fences the reader on this system and kernel, in a sentence (for
// --verbose).
std::string readerFenceText();

} // namespace kwo_host
