// Sizes, rectangles and viewports in floats.
#pragma once

#include <cfloat>
#include <cmath>

#include "foundation/Vec2.h"

namespace gx {

// A width and a height in floats.
class Size {
public:
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    // The vector's components as width and height.
    constexpr explicit Size(const Vec2& v) : width(v.x), height(v.y) {}

    void setSize(float w, float h) { width = w; height = h; }

    // Both components within FLT_EPSILON.
    bool equals(const Size& other) const
    {
        return std::fabs(width - other.width) < FLT_EPSILON &&
               std::fabs(height - other.height) < FLT_EPSILON;
    }

    constexpr Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    constexpr Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    constexpr Size operator*(float a) const { return Size(width * a, height * a); }
    constexpr Size operator/(float a) const { return Size(width / a, height / a); }
    // Exact comparison; see equals for the tolerant one.
    constexpr bool operator==(const Size& s) const { return width == s.width && height == s.height; }
    constexpr bool operator!=(const Size& s) const { return !(*this == s); }

    static const Size ZERO;
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

// An origin and a size. Negative widths and heights are kept as they are.
class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}

    void setRect(float x, float y, float width, float height)
    {
        origin.set(x, y);
        size.setSize(width, height);
    }

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }

    // Origins equal by Vec2::equals, width and height within FLT_EPSILON.
    bool equals(const Rect& other) const { return origin.equals(other.origin) && size.equals(other.size); }

    // All four edges count as inside.
    bool containsPoint(const Vec2& p) const
    {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }

    // Rectangles that only touch intersect.
    bool intersectsRect(const Rect& r) const
    {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() ||
                 getMaxY() < r.getMinY() || r.getMaxY() < getMinY());
    }

    static const Rect ZERO;
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

namespace experimental {

// A viewport: left, bottom, width and height.
class Viewport {
public:
    float left = 0.0f;
    float bottom = 0.0f;
    float width = 1.0f;
    float height = 1.0f;

    constexpr Viewport() = default;
    constexpr Viewport(float l, float b, float w, float h) : left(l), bottom(b), width(w), height(h) {}
};

} // namespace experimental

} // namespace gx
