// SPDX-License-Identifier: MIT
// The vector operations of the generic level: 2 doubles per vector in the compiler's own vector
// type, for any architecture (compiled for the build's baseline, no intrinsics). Each operator
// acts lane by lane with one rounded IEEE operation, as the scalar one would; with contraction
// off the compiler fuses none of them. Include inside the anonymous namespace of a kernel file.
typedef double vec __attribute__((vector_size(16)));
constexpr size_t kLanes = 2;
inline vec load(const double *p) {
    vec v;
    memcpy(&v, p, sizeof v);
    return v;
}
inline void store(double *p, vec v) { memcpy(p, &v, sizeof v); }
inline void stream(double *p, vec v) { store(p, v); }
// Partial vectors hold count < kLanes elements: one, at this level.
inline vec load_part(const double *p, size_t) { return vec{p[0], 0.0}; }
inline void store_part(double *p, vec v, size_t) { p[0] = v[0]; }
inline vec splat(double x) { return vec{x, x}; }
inline vec zero() { return vec{0.0, 0.0}; }
inline vec vadd(vec x, vec y) { return x + y; }
inline vec vsub(vec x, vec y) { return x - y; }
inline vec vmul(vec x, vec y) { return x * y; }
inline vec vdiv(vec x, vec y) { return x / y; }
inline vec vneg(vec x) { return -x; }
inline void store_fence() {}
