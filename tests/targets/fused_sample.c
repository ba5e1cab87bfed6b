// SPDX-License-Identifier: MIT
/* Built with contraction allowed (and FMA instructions on x86), so that the compiler fuses these
 * products with their sums: the disassembly check must find the fused forms in it. */
double fused_scalar(double a, double b, double c) {
    return a * b + c;
}

void fused_rows(double *x, const double *y, double s, int n) {
    for (int i = 0; i < n; ++i) {
        x[i] = x[i] + y[i] * s;
    }
}
