// Correctly rounded sine and cosine: for every double, the double nearest the
// exact value. They use only double +, -, *, /, comparisons and integer
// operations, so every build (native, WebAssembly, mingw) and every CPU
// gives the same bits, whatever the C library would choose.
#pragma once

double cr_sin(double x);
double cr_cos(double x);
// Both from one argument reduction.
void cr_sincos(double x, double* s, double* c);

// For tests: while on, results on the calling thread come from the accurate
// path (special cases stay as they are).
void cr_force_accurate_path(bool on);
// How many results the calling thread has taken from the accurate path.
unsigned long long cr_accurate_path_count();
