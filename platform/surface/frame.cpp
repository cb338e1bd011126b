#include "platform/surface/frame.h"

#include <libyuv/convert_argb.h>
#include <libyuv/rotate.h>
#include <libyuv/scale.h>

namespace {

constexpr int ROW_ALIGNMENT = 32;

/// Scales planes through buffers that it keeps from picture to picture.
class CPlaneScaler {
public:
    struct CPlane {
        const uint8_t* data;
        int stride;
        CFrameSize size;
    };

    /// The result is valid until the next call.
    CPlane Scale(CPlane plane, CFrameSize target) {
        // Bilinear filtering skips pixels, and so shimmers, beyond a factor of two. Averaging 2 x 2 blocks first
        // is as smooth as a general box filter and several times faster, being wholly vectorised.
        while (plane.size.width >= 2 * target.width && plane.size.height >= 2 * target.height) {
            plane.size = {plane.size.width & ~1, plane.size.height & ~1};
            plane = Step(plane, {plane.size.width / 2, plane.size.height / 2}, libyuv::kFilterBox);
        }
        // Blending rows is vectorised and blending columns hardly, so it pays to turn the plane on its side.
        plane = ScaleHeight(plane, target.height);
        return plane.size == target ? plane : Transpose(ScaleHeight(Transpose(plane), target.width));
    }

private:
    CPlane ScaleHeight(const CPlane& plane, int height) {
        return plane.size.height == height ? plane : Step(plane, {plane.size.width, height}, libyuv::kFilterBilinear);
    }

    CPlane Step(const CPlane& plane, CFrameSize target, libyuv::FilterMode filter) {
        const auto [out, stride] = NextBuffer(target);
        libyuv::ScalePlane(plane.data, plane.stride, plane.size.width, plane.size.height, out, stride, target.width,
                           target.height, filter);
        return {out, stride, target};
    }

    CPlane Transpose(const CPlane& plane) {
        const CFrameSize target{plane.size.height, plane.size.width};
        const auto [out, stride] = NextBuffer(target);
        libyuv::TransposePlane(plane.data, plane.stride, out, stride, plane.size.width, plane.size.height);
        return {out, stride, target};
    }

    /// Room for a plane, and its stride; the plane before it stays intact.
    std::pair<uint8_t*, int> NextBuffer(CFrameSize size) {
        m_buffers[0].swap(m_buffers[1]);
        // A spare row and column: the filters read their last pixel's neighbour, with a weight of zero.
        const int stride = (size.width + ROW_ALIGNMENT) / ROW_ALIGNMENT * ROW_ALIGNMENT;
        const size_t bytes = static_cast<size_t>(stride) * (size.height + 1);
        if (m_buffers[0].size() < bytes) m_buffers[0].resize(bytes);
        return {m_buffers[0].data(), stride};
    }

    std::array<std::vector<uint8_t>, 2> m_buffers;
};

CFrameSize PlaneSize(CFrameSize picture, size_t plane) {
    return plane == 0 ? picture : CFrameSize{(picture.width + 1) / 2, (picture.height + 1) / 2};
}

}  // namespace

void ConvertBt601(const CYuvView& picture, uint8_t* pixels, int stride) {
    libyuv::I420ToARGB(picture.planes[0], picture.strides[0], picture.planes[1], picture.strides[1], picture.planes[2],
                       picture.strides[2], pixels, stride, picture.width, picture.height);
}

void CFrame::Render(const CPicture& picture, CFrameSize target) {
    // Scaling comes first: a pane is usually far smaller than its picture, and YUV has 1.5 bytes a pixel, not 4.
    thread_local std::array<CPlaneScaler, 3> scalers;
    const CYuvView& source = picture.view;
    CYuvView scaled{target.width, target.height};
    for (size_t i = 0; i < scalers.size(); ++i) {
        const auto plane = scalers[i].Scale(
            {source.planes[i], source.strides[i], PlaneSize({source.width, source.height}, i)}, PlaneSize(target, i));
        scaled.planes[i] = plane.data;
        scaled.strides[i] = plane.stride;
    }

    if (size != target) pixels = std::vector<uint32_t>(static_cast<size_t>(target.width) * target.height);
    size = target;
    picture.convert(scaled, reinterpret_cast<uint8_t*>(pixels.data()), target.width * sizeof(uint32_t));
}
