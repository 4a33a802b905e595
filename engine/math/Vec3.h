// Vec3: the point and vector record of the math and geometry code (three
// floats). Point arrays are plain Vec3 arrays, often DynArrays.
#pragma once

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // out = this x other; returns out. out may be this or other.
    Vec3& Cross(Vec3& out, const Vec3& other) const;
};

// out = (v.x * s, v.y * s, v.z * s); returns out. out may be v.
Vec3& Vec3Scale(Vec3& out, const Vec3& v, const float& s);
// out = v * (1 / s): the reciprocal is taken once, then Vec3Scale; returns
// out. out may be v.
Vec3& Vec3Divide(Vec3& out, const Vec3& v, const float& s);
