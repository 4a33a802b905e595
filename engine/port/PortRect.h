// Rectangles and points of the port layer, with the clipping of a copy
// between two frames, rectangle subtraction and point geometry.
//
// PortRect and PortPoint have the layout of the platform's RECT and POINT:
// signed 32-bit coordinates, right and bottom exclusive, so a rectangle is
// empty when right <= left or bottom <= top.
#pragma once

#include <cstdint>

struct PortPoint {
    int32_t x = 0;
    int32_t y = 0;

    // Same coordinates; false for null.
    bool Equals(const PortPoint* other) const;
    // Euclidean distance, computed without overflow for any coordinates;
    // 0 for null.
    double Distance(const PortPoint* other) const;
    // Direction to other in degrees, in [0, 360): 0 for a point to the right
    // (larger x), 90 for one above (smaller y); 0 for null.
    double AngleTo(const PortPoint* other) const;
    // Moves the point distance units in the direction angle (degrees; 0 is
    // +x, 90 is +y), each step truncated toward zero. Coordinates wrap at
    // 32 bits.
    void Offset(float angle, int32_t distance);

    // Copies source's two words into destination; answers destination (null
    // when either is null, nothing copied).
    static PortPoint* Copy(PortPoint* destination, const PortPoint* source);
    // The point's eight bytes as one value: x in the low, y in the high 32
    // bits. 0 for null.
    static uint64_t Load(const PortPoint* point);
};

struct PortRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const PortRect&) const = default;

    // Null-safe setters and copies: each answers rect (or destination), null
    // and nothing done when a pointer argument is null.
    static PortRect* Set(PortRect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The smaller and larger coordinate of the two points on each axis.
    static PortRect* SetFromPoints(PortRect* rect, const PortPoint* a, const PortPoint* b);
    static PortRect* Copy(PortRect* destination, const PortRect* source);
    static PortRect* Assign(PortRect* destination, const PortRect* source);
    // The top-left and bottom-right corners; either output may be null.
    // False for a null rect.
    static bool GetCorners(const PortRect* rect, PortPoint* topLeft, PortPoint* bottomRight);
    // Swaps crossed coordinates so that left <= right and top <= bottom.
    void Normalize();
    // Without out: whether a and b overlap (false when one lies wholly to one
    // side of the other; an empty a inside b counts as overlapping). With
    // out: stores {max left, max top, min right, min bottom} and answers
    // whether that is not empty. False for a null a or b (out untouched).
    static bool IntersectRects(const PortRect* a, const PortRect* b, PortRect* out);
};

inline constexpr int32_t kPortSubtractRectPieces = 4;

// Clips a copy of src (in the source frame, bounded by sourceBounds) onto
// dst (in the destination frame, bounded by destinationBounds) so that both
// lie inside their bounds, moving the matching edges of the other rectangle
// by the same amount scaled by the ratio of the sizes (a stretching copy).
// False when a null argument is given or nothing is left to copy; src and
// dst may then have changed.
bool MapRectBetweenFrames(const PortRect* sourceBounds, const PortRect* destinationBounds, PortRect* src,
                          PortRect* dst);

// The pieces of a outside b, at most four, written to out in the order left
// strip, right strip, strip above, strip below (empty pieces skipped); a
// whole when b is null or does not overlap it. Answers the number written
// (0 for a null a or out).
int32_t PortSubtractRect(const PortRect* a, const PortRect* b, PortRect out[kPortSubtractRectPieces]);
