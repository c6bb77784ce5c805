#pragma once
// The nav library takes and gives points as float[3]; vec3 holds its three floats in that
// order.

#include "platform/core/math.h"

namespace sk::nav {

inline float* raw(vec3& v) { return &v.x; }
inline const float* raw(const vec3& v) { return &v.x; }
inline vec3 toVec(const float* v) { return {v[0], v[1], v[2]}; }

}  // namespace sk::nav
