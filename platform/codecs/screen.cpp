/*
 * Passes a stream's pictures on to its pane and keeps the last one for snapshots, with one mutex
 * over both. Free functions turn pictures into BMP files and packed planes.
 */
#include "platform/codecs/screen.h"

#include "platform/files/files.h"

namespace {

constexpr uint32_t FILE_HEADER_SIZE = 14, INFO_HEADER_SIZE = 40;
constexpr int PIXEL_SIZE = 4;

}  // namespace

void CScreen::Attach(int32_t window) {
    const std::lock_guard lock(m_mutex);
    auto surface = CSurface::Find(window);
    // Clears only a pane that is really being left, so attaching to the same one again does not
    // blank it.
    if (m_surface && m_surface != surface) m_surface->Clear(this);
    m_surface = std::move(surface);
}

void CScreen::Detach() {
    // Attach takes the mutex itself, and the mutex is not recursive, so it must be called before
    // the lock below.
    Attach(0);
    const std::lock_guard lock(m_mutex);
    m_last.reset();
}

void CScreen::Show(const CPicture& picture) {
    const std::lock_guard lock(m_mutex);
    m_last = picture;
    if (m_surface) m_surface->Publish(picture, this);
}

void CScreen::Repaint() {
    const std::lock_guard lock(m_mutex);
    if (m_surface) m_surface->Repaint();
}

std::vector<uint8_t> CScreen::Snapshot() const {
    std::unique_lock lock(m_mutex);
    if (!m_last) return {};
    const CPicture picture = *m_last;
    // Converting from a copy, without the lock, keeps a snapshot from holding up Show.
    lock.unlock();

    const int width = picture.view.width, height = picture.view.height, rowSize = width * PIXEL_SIZE;
    const uint32_t imageSize = rowSize * height;
    std::vector<uint8_t> bitmap;
    CByteWriter writer(bitmap);
    writer.U32(INFO_HEADER_SIZE).U32(width).U32(height).U16(1).U16(8 * PIXEL_SIZE).U32(0).U32(imageSize);
    writer.Zeros(INFO_HEADER_SIZE - writer.Position() + imageSize);
    // Starts at the last row and steps backwards, as the format stores the bottom row first. For
    // 4x2 pixels, rows take 16 bytes and the bitmap 72: the top row goes to offset 56, the next to
    // 40.
    picture.convert(picture.view, &bitmap[bitmap.size() - rowSize], -rowSize);
    for (size_t unused = INFO_HEADER_SIZE + 3; unused < bitmap.size(); unused += PIXEL_SIZE) bitmap[unused] = 0;
    return bitmap;
}

bool WriteBmpFile(const std::filesystem::path& path, ByteView bitmap) {
    std::vector<uint8_t> file;
    CByteWriter(file)
        .Text("BM", 2)
        .U32(FILE_HEADER_SIZE + bitmap.size())
        .U32(0)
        .U32(FILE_HEADER_SIZE + INFO_HEADER_SIZE)
        .Bytes(bitmap);
    return ReplaceFile(path, AsText(file));
}

std::vector<uint8_t> PackPlanes(const CYuvView& picture) {
    std::vector<uint8_t> packed;
    // Chroma planes are a quarter of the luma size each: 4x2 pixels pack into 8 + 2 + 2 = 12
    // bytes.
    packed.reserve(picture.width * picture.height * 3 / 2);
    for (size_t plane = 0; plane < picture.planes.size(); ++plane) {
        const int divisor = plane == 0 ? 1 : 2;
        for (int y = 0; y < picture.height / divisor; ++y) {
            const uint8_t* row = picture.planes[plane] + y * picture.strides[plane];
            packed.insert(packed.end(), row, row + picture.width / divisor);
        }
    }
    return packed;
}
