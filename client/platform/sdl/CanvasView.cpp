/*
 * Computes the scale and offset that fit the canvas into an output, and maps pixels back to canvas
 * units.
 */
#include "platform/sdl/CanvasView.h"

#include <algorithm>

namespace engine::sdl {

CanvasView::CanvasView(Vec2 canvas, int outputWidth, int outputHeight) : canvas_(canvas) {
    // An empty size keeps the scale of 1, so toCanvas does not divide by zero.
    if (canvas.x <= 0 || canvas.y <= 0 || outputWidth <= 0 || outputHeight <= 0) return;
    // A 720 by 1280 canvas in 1440 by 1280 pixels gets min(2, 1) = 1 and side bars of 360.
    scale_ = std::min(outputWidth / canvas.x, outputHeight / canvas.y);
    offset_ = {(outputWidth - canvas.x * scale_) / 2, (outputHeight - canvas.y * scale_) / 2};
}

Vec2 CanvasView::toCanvas(Vec2 pixel) const {
    return {(pixel.x - offset_.x) / scale_, (pixel.y - offset_.y) / scale_};
}

bool CanvasView::onCanvas(Vec2 pixel) const {
    Vec2 c = toCanvas(pixel);
    return c.x >= 0 && c.y >= 0 && c.x <= canvas_.x && c.y <= canvas_.y;
}

}  // namespace engine::sdl
