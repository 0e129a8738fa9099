// Fits the portrait canvas (canvas units) into an output of pixels, keeping its shape:
// the canvas is scaled to the largest size that fits and centred, with bars beside it.
#pragma once

#include "platform/Math.h"

namespace engine::sdl {

// The mapping between canvas units and output pixels for one output size.
class CanvasView {
  public:
    CanvasView() = default;
    CanvasView(Vec2 canvas, int outputWidth, int outputHeight);

    float scale() const { return scale_; }
    Vec2 offset() const { return offset_; }
    Vec2 canvas() const { return canvas_; }
    Vec2 toPixels(Vec2 canvasPoint) const { return offset_ + canvasPoint * scale_; }
    Vec2 toCanvas(Vec2 pixel) const;
    // Whether an output pixel lies on the canvas (not on the bars beside it).
    bool onCanvas(Vec2 pixel) const;

  private:
    Vec2 canvas_{720, 1280};
    float scale_ = 1;
    Vec2 offset_;
};

}  // namespace engine::sdl
