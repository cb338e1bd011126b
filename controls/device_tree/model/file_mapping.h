#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "platform/files/files.h"

/// One named POSIX shared-memory object, private to the user and mapped whole.
class CFileMapping {
public:
    /// Opens the object, or creates it filled with zeroes. Null if it belongs to another user, others may use it,
    /// or there is no memory for it. A size of 0 gives an object that serves only to be locked.
    static std::unique_ptr<CFileMapping> Open(const std::string& name, size_t size);

    /// Takes the name away; whoever has the object open keeps it.
    static void Remove(const std::string& name);

    ~CFileMapping();

    std::span<std::byte> View() const { return m_view; }
    bool IsRemoved() const;

    /// flock(2). The system drops the lock when its holder dies.
    bool Lock(int operation) const;

private:
    CFileMapping(CFileDescriptor fd, std::span<std::byte> view) : m_fd(std::move(fd)), m_view(view) {}

    CFileDescriptor m_fd;
    std::span<std::byte> m_view;
};
