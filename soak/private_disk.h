#pragma once

#include <filesystem>

/// Gives the recordings a disk of their own, small enough to fill: a tmpfs in a mount namespace of this process
/// and its children. Needs root, or user namespaces; must run before any thread. False if it cannot be had.
bool MountPrivateDisk(const std::filesystem::path& folder);
