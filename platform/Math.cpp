/*
 * Implements the rotation, box and affine matrix arithmetic. Quaternion and matrix products both
 * apply the right operand first, so chains read from right to left. Euler multiplies three
 * AngleAxis results and eulerAngles undoes that product; TRS builds its columns with Quat::rotate,
 * and the matrix methods share an implied bottom row of 0, 0, 0, 1.
 */
#include "platform/Math.h"

#include <algorithm>

namespace cp {

Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    float len = axis.length();
    // A zero axis has no direction, so it gives the identity instead of a division by zero.
    if (len == 0) return {};
    // Dividing by the length normalises the axis: 90 degrees about (0, 0, 2) gives s = 0.354,
    // hence z = 0.707 and w = 0.707.
    float h = degrees * kDegToRad * 0.5f, s = std::sin(h) / len;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

Quat Quat::Euler(Vec3 d) {
    // z first, then x, then y: q = qy * qx * qz.
    return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
}

float Repeat360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative remainder such as -0.000001 rounds to exactly 360 in float;
    // this brings it back to 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vec3 Quat::eulerAngles() const {
    // Inverse of Euler() for the z-x-y order.
    float sx = 2.0f * (w * x - y * z);
    // Rounding can push the sine just past 1, where asin would return NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float ax, ay, az;
    if (std::fabs(sx) > 0.99999f) { // looking straight up or down: fold y into z
        ax = std::asin(sx);
        ay = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        // Here y and z turn about the same line, so y carries both: Euler({90, 50, 20}) reads back
        // as (90, 30, 0).
        az = 0;
    } else {
        ax = std::asin(sx);
        ay = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        az = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    }
    return {Repeat360(ax * kRadToDeg), Repeat360(ay * kRadToDeg), Repeat360(az * kRadToDeg)};
}

Vec3 Quat::rotate(Vec3 v) const {
    // v' = q v q*, expanded.
    Vec3 u{x, y, z};
    auto cross = [](Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
    // This short form holds only for a unit quaternion.
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

// The box only grows. A default Bounds already holds the origin, so start from a first point
// instead.
void Bounds::encapsulate(Vec3 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

Mat4 Mat4::TRS(Vec3 t, Quat r, Vec3 s) {
    Mat4 out;
    // Scale acts first, then rotation, then translation: with scale 2, 90 degrees about z and t =
    // (5, 0, 0), the point (1, 0, 0) lands on (5, 2, 0).
    Vec3 cx = r.rotate({1, 0, 0}) * s.x, cy = r.rotate({0, 1, 0}) * s.y, cz = r.rotate({0, 0, 1}) * s.z;
    out.m[0][0] = cx.x; out.m[0][1] = cy.x; out.m[0][2] = cz.x; out.m[0][3] = t.x;
    out.m[1][0] = cx.y; out.m[1][1] = cy.y; out.m[1][2] = cz.y; out.m[1][3] = t.y;
    out.m[2][0] = cx.z; out.m[2][1] = cy.z; out.m[2][2] = cz.z; out.m[2][3] = t.z;
    return out;
}

Vec3 Mat4::point(Vec3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vec3 Mat4::vector(Vec3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            float v = 0;
            for (int k = 0; k < 3; ++k) v += a.m[i][k] * b.m[k][j];
            // The implied bottom row of b has its 1 in this column, so only here does a's
            // translation enter.
            if (j == 3) v += a.m[i][3];
            r.m[i][j] = v;
        }
    }
    return r;
}

Mat4 Mat4::inverse() const {
    const auto& a = m;
    float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    Mat4 r;
    if (std::fabs(det) < 1e-12f) { // a zero scale: nothing sensible to invert; keep the translation only
        r.m[0][3] = -a[0][3]; r.m[1][3] = -a[1][3]; r.m[2][3] = -a[2][3];
        return r;
    }
    float id = 1.0f / det;
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * id;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * id;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * id;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * id;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * id;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * id;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * id;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * id;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * id;
    Vec3 t = translation();
    // Undoes the translation in the inverted axes, so the 3x3 part of r must be complete by now.
    for (int i = 0; i < 3; ++i) r.m[i][3] = -(r.m[i][0] * t.x + r.m[i][1] * t.y + r.m[i][2] * t.z);
    return r;
}

} // namespace cp
