/*
 * Enters a mount namespace of its own and mounts a small tmpfs over the given folder.
 */
#include "soak/private_disk.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "platform/text/text.h"
#include "tests/support/files.h"

namespace {

constexpr size_t DISK_MEGABYTES = 96;

}  // namespace

bool MountPrivateDisk(const std::filesystem::path& folder) {
    // Read before unshare: in a new user namespace without maps, these calls would return the
    // overflow ids.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (uid != 0) {
        // Without this, the kernel refuses an unprivileged write to gid_map.
        PutFile("/proc/self/setgroups", "deny");
        PutFile("/proc/self/uid_map", Format("0 %u 1", uid));
        PutFile("/proc/self/gid_map", Format("0 %u 1", gid));
    }
    const std::string size = Format("size=%zum,mode=0700", DISK_MEGABYTES);
    // Private propagation comes first, so that the tmpfs does not spread to the parent namespace.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("soak", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
}
