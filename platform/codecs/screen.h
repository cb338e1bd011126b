#pragma once

#include <filesystem>

#include "platform/surface/surface.h"
#include "platform/text/bytes.h"

/// Where one stream's pictures go: into a pane, if its window number names one, and into snapshots. For any thread.
class CScreen {
public:
    ~CScreen() { Detach(); }

    void Attach(int32_t window);
    /// Blanks the pane and forgets the last picture.
    void Detach();

    void Show(const CPicture& picture);
    void Repaint();

    /// The last picture as a 32-bit device-independent bitmap: information header, then rows from the bottom.
    /// Empty if there is none.
    std::vector<uint8_t> Snapshot() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<CSurface> m_surface;
    std::optional<CPicture> m_last;
};

/// Writes a bitmap from Snapshot as a BMP file, whole or not at all.
bool WriteBmpFile(const std::filesystem::path& path, ByteView bitmap);

/// The picture's planes one after the other, without row padding.
std::vector<uint8_t> PackPlanes(const CYuvView& picture);
