#pragma once
// Types shared by the view window and the surface.
#include <array>
#include <cstdint>

// A point or vector in model space.
struct Point3D {
    double x = 0;
    double y = 0;
    double z = 0;
};

// A point or vector of the picture plane in world units (x right, y up).
struct Point2D {
    double x = 0;
    double y = 0;
};

// A pixel of the view window's image: column (0 at the left), row (0 on top).
struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Pixels of an image: columns [left, right), rows [top, bottom).
struct PixelBox {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Points of a polyline, indices 0 to 800; a polyline is a prefix with a count.
using PointArray = std::array<Point3D, 801>;
