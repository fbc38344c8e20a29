#include "base/sincos.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/bytes.h"

// Error bounds below are absolute unless said otherwise; "ulp" in the fixed
// point code is one unit of the lowest word.

namespace {

#include "base/sincos_tables.inc"

thread_local bool force_accurate = false;
thread_local unsigned long long accurate_count = 0;

constexpr uint64_t kSignBit = 1ull << 63;

uint64_t bits_of(double x) { return bits_of_double(x); }
double from_bits(uint64_t b) { return double_of_bits(b); }
double abs_of(double x) { return from_bits(bits_of(x) & ~kSignBit); }
// 2^e for e in the normal range.
double pow2(int e) { return from_bits(static_cast<uint64_t>(e + 1023) << 52); }

// ---- Error-free transformations (no fma: Dekker's product on split halves).

struct DD {
  double hi;
  double lo;
};

DD two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Needs |a| >= |b| or a == 0.
DD fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Veltkamp: halves of at most 26 bits, for |a| far below overflow.
void split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;
  hi = c - (c - a);
  lo = a - hi;
}

// a*b exactly as hi + lo, given both split.
DD two_prod(double a, double ah, double al, double b, double bh, double bl) {
  const double p = a * b;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// ---- Multi-word fixed point for the accurate path and for huge arguments.
// Little-endian 32-bit words: w[0] is the lowest, w[len-1] the integer part.

using Word = uint32_t;
constexpr int kMaxLen = 52;         // 50 words at the highest level, and room
constexpr int kMaxWindow = 60;      // words of 2/pi one reduction may read
constexpr int kLevels[] = {6, 12, 24, 48};  // fraction words, doubling

// out = a*b truncated to len words (error < 1 ulp); out may alias a or b.
void mul(const Word* a, const Word* b, Word* out, int len) {
  Word p[2 * kMaxLen] = {};
  for (int i = 0; i < len; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < len; ++j) {
      const uint64_t t = static_cast<uint64_t>(a[i]) * b[j] + p[i + j] + carry;
      p[i + j] = static_cast<Word>(t);
      carry = t >> 32;
    }
    p[i + len] = static_cast<Word>(carry);
  }
  for (int k = 0; k < len; ++k) out[k] = p[k + len - 1];
}

// a /= d, truncated (error < 1 ulp).
void div_small(Word* a, uint32_t d, int len) {
  uint64_t rem = 0;
  for (int i = len - 1; i >= 0; --i) {
    const uint64_t cur = (rem << 32) | a[i];
    a[i] = static_cast<Word>(cur / d);
    rem = cur % d;
  }
}

// a += b or a -= b, modulo 2^(32 len).
void add_to(Word* a, const Word* b, int len) {
  uint64_t carry = 0;
  for (int i = 0; i < len; ++i) {
    const uint64_t t = static_cast<uint64_t>(a[i]) + b[i] + carry;
    a[i] = static_cast<Word>(t);
    carry = t >> 32;
  }
}
void sub_from(Word* a, const Word* b, int len) {
  uint64_t borrow = 0;
  for (int i = 0; i < len; ++i) {
    const uint64_t t = static_cast<uint64_t>(a[i]) - b[i] - borrow;
    a[i] = static_cast<Word>(t);
    borrow = (t >> 32) & 1;
  }
}

bool is_zero(const Word* a, int len) {
  for (int i = 0; i < len; ++i) {
    if (a[i] != 0) return false;
  }
  return true;
}

// Index of the highest set bit (32*word + bit); a must not be zero.
int top_bit(const Word* a, int len) {
  int i = len - 1;
  while (a[i] == 0) --i;
  return 32 * i + 31 - std::countl_zero(a[i]);
}

int floor_div32(int b) { return b >= 0 ? b / 32 : -((31 - b) / 32); }

// The 64 bits whose highest is bit `top`; bits below bit 0 read as zero.
uint64_t bits64(const Word* a, int len, int top) {
  const int low = top - 63;
  uint64_t out = 0;
  for (int w = floor_div32(low); w <= floor_div32(top); ++w) {
    if (w < 0 || w >= len) continue;
    const int at = 32 * w - low;  // where a[w]'s bit 0 goes, in (-32, 64)
    out |= at >= 0 ? static_cast<uint64_t>(a[w]) << at : static_cast<uint64_t>(a[w]) >> -at;
  }
  return out;
}

// Whether any bit below bit `b` is set.
bool any_below(const Word* a, int b) {
  if (b <= 0) return false;
  const int word = b / 32;
  for (int i = 0; i < word; ++i) {
    if (a[i] != 0) return true;
  }
  const int shift = b - 32 * word;
  return shift > 0 && (a[word] & ((1u << shift) - 1)) != 0;
}

// a (nonzero), times 2^(scale - 32(len-1)), rounded to the nearest double.
// The result must be a normal double.
double round_to_double(const Word* a, int len, int scale) {
  int top = top_bit(a, len);
  const uint64_t x = bits64(a, len, top);
  uint64_t m = x >> 11;
  const bool half = (x >> 10) & 1;
  const bool sticky = (x & 0x3ff) != 0 || any_below(a, top - 63);
  if (half && (sticky || (m & 1))) ++m;
  if (m == (1ull << 53)) {
    m >>= 1;
    ++top;
  }
  return static_cast<double>(m) * pow2(top - 52 - 32 * (len - 1) + scale);
}

// |a| times 2^(scale - 32(len-1)) as a double-double, error < 2^-105 of it.
DD to_dd(const Word* a, int len, int scale) {
  const int top = top_bit(a, len);
  const uint64_t x = bits64(a, len, top);
  const uint64_t y = bits64(a, len, top - 64);
  const int base = top - 32 * (len - 1) + scale;
  const double hi = static_cast<double>(x >> 11) * pow2(base - 52);
  const double lo = static_cast<double>(x & 0x7ff) * pow2(base - 63) + static_cast<double>(y >> 11) * pow2(base - 116);
  return fast_two_sum(hi, lo);
}

// Reduced argument of the fixed point code: x = q*pi/2 + r (mod 2pi) with
// r = (neg ? -1 : 1) * R * 2^(-32z), R in [2^-32, 2) with n+1 fraction
// words, |r| <= pi/4, R within 6 ulp.
struct FixedReduced {
  Word R[kMaxLen];
  int z;
  int q;
  bool neg;
};

void reduce_fixed(double x, int n, FixedReduced& out) {
  const int len = n + 2;
  const uint64_t b = bits_of(x) & ~kSignBit;
  const int biased = static_cast<int>(b >> 52);
  const uint64_t m = biased == 0 ? (b & ((1ull << 52) - 1)) : ((b & ((1ull << 52) - 1)) | (1ull << 52));
  const int e = (biased == 0 ? 1 : biased) - 1075;  // |x| = m * 2^e
  const bool negative_x = (bits_of(x) & kSignBit) != 0;
  for (int i = 0; i < len; ++i) out.R[i] = 0;

  if (abs_of(x) < 0.78) {
    // No reduction: r = x, placed exactly (m's lowest bit lands at or above
    // bit 0 for every x the callers send, |x| >= 2^-27).
    const int lead = e + 52;  // |x| in [2^lead, 2^(lead+1)) for normal x
    out.z = lead < -32 ? (-lead - 1) / 32 : 0;
    const int low = e + 32 * out.z + 32 * (len - 1);
    for (int k = 0; k < 53; ++k) {
      if ((m >> k) & 1) {
        const int at = low + k;
        if (at >= 0) out.R[at / 32] |= 1u << (at % 32);
      }
    }
    out.q = 0;
    out.neg = negative_x;
    return;
  }

  // Payne-Hanek: x*2/pi = m * sum b_j 2^(e-j); terms with j <= e-2 are
  // multiples of 4 and drop out, so x*2/pi = 4*(m * 0.b_{e-1} b_e ...)
  // mod 4. A window of W words of those bits leaves an error below
  // m*2^(-32W) < 2^(53-32W) in that product, 2^(55-32W) in quarter turns.
  int window = n + 5;
  Word f[kMaxWindow + 2];
  int z = 0;
  int q = 0;
  bool neg = false;
  for (;;) {
    Word g[kMaxWindow];
    for (int i = 0; i < window; ++i) {
      // Word i from the top starts at bit b_{e-1+32i}: stream bit
      // (e-2) + 32*(pad+i) counted from the first table word's top.
      const int s = e - 2 + 32 * (kTwoOverPiPad + i);
      const int w = s / 32;
      const int sh = s % 32;
      const uint64_t pair = (static_cast<uint64_t>(kTwoOverPi[w]) << 32) | kTwoOverPi[w + 1];
      g[window - 1 - i] = static_cast<Word>((pair << sh) >> 32);
    }
    // f = g * m over window+2 words; the fraction is the low `window` words.
    const uint64_t mlo = m & 0xffffffffu;
    const uint64_t mhi = m >> 32;
    for (int i = 0; i < window + 2; ++i) f[i] = 0;
    uint64_t carry = 0;
    for (int i = 0; i < window; ++i) {
      const uint64_t t = static_cast<uint64_t>(g[i]) * mlo + carry;
      f[i] = static_cast<Word>(t);
      carry = t >> 32;
    }
    f[window] = static_cast<Word>(carry);
    carry = 0;
    for (int i = 0; i < window + 1; ++i) {
      const uint64_t t = (i < window ? static_cast<uint64_t>(g[i]) * mhi : 0) + f[i + 1] + carry;
      f[i + 1] = static_cast<Word>(t);
      carry = t >> 32;
    }
    // The top two fraction bits are the quadrant; shift them out.
    q = static_cast<int>(f[window - 1] >> 30);
    for (int i = window - 1; i > 0; --i) f[i] = (f[i] << 2) | (f[i - 1] >> 30);
    f[0] <<= 2;
    neg = (f[window - 1] >> 31) != 0;
    if (neg) {
      // From [1/2, 1) to the distance to the next quarter turn.
      ++q;
      uint64_t c = 1;
      for (int i = 0; i < window; ++i) {
        const uint64_t t = static_cast<uint64_t>(static_cast<Word>(~f[i])) + c;
        f[i] = static_cast<Word>(t);
        c = t >> 32;
      }
    }
    z = 0;
    while (z < window && f[window - 1 - z] == 0) ++z;
    // n+1 words after the leading zeros, and two guard words for m.
    const int need = z + n + 3;
    if (need <= window || window >= kMaxWindow) break;
    window = need < kMaxWindow ? need : kMaxWindow;
  }
  // R = f * 2^(32z) * pi/2. f there is within 2^(55-32(n+3)) < 1 ulp, its
  // truncation to n+1 words adds < 1 ulp, pi/2 truncated < 1 ulp and the
  // product < 1 ulp: |R - exact| < 2*1.58 + 2 < 6 ulp.
  for (int i = 0; i < len - 1; ++i) {
    const int from = window - 1 - z - i;
    out.R[len - 2 - i] = from >= 0 ? f[from] : 0;
  }
  Word pio2[kMaxLen];
  for (int i = 0; i < len; ++i) pio2[len - 1 - i] = kPio2Fixed[i];
  mul(out.R, pio2, out.R, len);
  out.z = z;
  q &= 3;
  if (negative_x) {
    q = (4 - q) & 3;
    neg = !neg;
  }
  out.q = q;
  out.neg = neg;
}

// sin x or cos x to within 2^12 ulp at n fraction words; true when every
// value in that interval rounds to `result`.
bool accurate_at(double x, bool want_cos, int n, double& result) {
  const int len = n + 2;
  FixedReduced red;
  reduce_fixed(x, n, red);
  // sin x: sin r, cos r, -sin r, -cos r by quadrant; cos x: cos r, -sin r,
  // -cos r, sin r; sin r has the sign of r.
  const bool use_cos = want_cos != ((red.q & 1) != 0);
  const bool negate = (want_cos ? (red.q == 1 || red.q == 2) : red.q >= 2) != (!use_cos && red.neg);

  // u = r^2 * 2^(64z), within 14 ulp of exact (2*R*6 + 1), then shifted
  // down 2z words (< 1 ulp more).
  Word u[kMaxLen];
  mul(red.R, red.R, u, len);
  if (red.z > 0) {
    const int s = 2 * red.z;
    for (int i = 0; i < len; ++i) u[i] = i + s < len ? u[i + s] : 0;
  }
  // sum_k (-u)^k / (2k+1)! for sin r = r * that, or sum_k (-u)^k / (2k)!
  // for cos r. u <= 0.62, so each term's error is below its predecessor's
  // plus 2 ulp, and u's error moves the sum by < 15/2 ulp: with the at most
  // 130 terms of the highest level, the sum is within 2^9 ulp.
  Word sum[kMaxLen] = {};
  Word term[kMaxLen] = {};
  sum[len - 1] = 1;
  term[len - 1] = 1;
  for (uint32_t k = 1;; ++k) {
    mul(term, u, term, len);
    const uint32_t d = use_cos ? (2 * k - 1) * (2 * k) : (2 * k) * (2 * k + 1);
    div_small(term, d, len);
    if (is_zero(term, len)) break;
    if (k & 1) {
      sub_from(sum, term, len);
    } else {
      add_to(sum, term, len);
    }
  }
  int scale = 0;
  if (!use_cos) {
    // R < 1.58 times the sum's error, plus the sum (< 1) times R's 6 ulp,
    // plus 1: below 2^10 ulp. The test below allows 2^12, which at 6
    // fraction words is 2^-179 of the result (R >= 2^-32).
    mul(sum, red.R, sum, len);
    scale = -32 * red.z;
  }
  Word lo[kMaxLen];
  Word hi[kMaxLen];
  Word e[kMaxLen] = {};
  e[0] = 1u << 12;
  for (int i = 0; i < len; ++i) lo[i] = hi[i] = sum[i];
  sub_from(lo, e, len);
  add_to(hi, e, len);
  const double a = round_to_double(lo, len, scale);
  const double b = round_to_double(hi, len, scale);
  result = negate ? -a : a;
  return a == b;
}

double accurate(double x, bool want_cos) {
  ++accurate_count;
  double result = 0.0;
  for (const int n : kLevels) {
    if (accurate_at(x, want_cos, n, result)) return result;
  }
  // Never reached for any double known: 1536 bits decide far harder cases
  // than the worst ones found by exhaustive searches. The nearest rounding
  // of the last approximation is the best there is.
  FixedReduced red;
  (void)red;
  return result;
}

// ---- Fast path.

// x = q*pi/2 + hi + lo (mod 2pi), |hi + lo - r| <= err, |hi| <= pi/4 + 2^-30.
struct Reduced {
  double hi;
  double lo;
  int q;
  double err;
};

Reduced reduce_fast(double x) {
  const double ax = abs_of(x);
  if (ax < 0.78) return {x, 0.0, 0, 0.0};
  if (ax < 0x1p20) {
    // Cody-Waite: |k| < 2^20, so k*P1..k*P4 (33-bit pieces) are exact and
    // x - k*P1 is exact (both multiples of ulp(x), difference below 1).
    const double kd = (x * kInvPio2 + 0x1.8p52) - 0x1.8p52;
    const double y = x - kd * kPio2[0];
    const DD a = two_sum(y, -(kd * kPio2[1]));
    const DD b = two_sum(a.hi, -(kd * kPio2[2]));
    // Three roundings of terms below 2^-52|r| + 2^-83, k*P5 rounded, and
    // pi/2 beyond P5 (2^-185) times k: within 2^-102|r| + 2^-134.
    const double tail = ((a.lo + b.lo) - kd * kPio2[3]) - kd * kPio2[4];
    const DD r = two_sum(b.hi, tail);
    const int64_t k = static_cast<int64_t>(kd);
    return {r.hi, r.lo, static_cast<int>(k & 3), 0x1p-102 * abs_of(r.hi) + 0x1p-134};
  }
  // Payne-Hanek in fixed point at 3+1 fraction words: R within 6*2^-128,
  // R >= 2^-32, so r within 2^-93 of itself; the double-double adds 2^-105.
  FixedReduced red;
  reduce_fixed(x, 3, red);
  DD r = to_dd(red.R, 5, -32 * red.z);
  if (red.neg) r = {-r.hi, -r.lo};
  return {r.hi, r.lo, red.q, 0x1p-90 * abs_of(r.hi)};
}

// sin and cos of a + t, a = j/64 from the table, t = th + tl, |t| <= 2^-7.
struct Point {
  const double* T;  // sh, sl, sh_hi, sh_lo, ch, cl, ch_hi, ch_lo
  int j;
  double th, th_hi, th_lo, tl;
  double hv, hv_hi, hv_lo;  // -th^2/2, exact, split
  double sp;                // sin t - t
  double cm_rest;           // cos t - 1 - hv
};

Point point_of(double rh, double rl) {
  Point p;
  p.j = static_cast<int>(rh * 64 + 0.5);
  p.T = kPoint[p.j];
  p.th = rh - p.j * 0x1p-6;  // exact (Sterbenz for j >= 1)
  p.tl = rl;
  split(p.th, p.th_hi, p.th_lo);
  const DD v = two_prod(p.th, p.th_hi, p.th_lo, p.th, p.th_hi, p.th_lo);
  p.hv = -0.5 * v.hi;
  split(p.hv, p.hv_hi, p.hv_lo);
  const double vh = v.hi;
  // Taylor to t^9 and t^10: dropped terms below 2^-81 and 2^-91. The
  // cubic's few roundings (< 5*2^-53 of t^3/6 <= 2^-23.6) dominate.
  const double ps = kSinCoeff[0] + vh * (kSinCoeff[1] + vh * (kSinCoeff[2] + vh * kSinCoeff[3]));
  p.sp = (p.th * vh) * ps + p.tl * p.hv;
  const double pc = kCosCoeff[0] + vh * (kCosCoeff[1] + vh * (kCosCoeff[2] + vh * kCosCoeff[3]));
  p.cm_rest = (vh * vh) * pc - (0.5 * v.lo + p.th * p.tl);
  return p;
}

// sin(a+t) = S + C t + S(cos t - 1) + C(sin t - t): the three leading
// products exact, the rest summed smallest first. Within 2^-73 for j >= 1
// (result >= 2^-7.1) and 2^-67 relative for j = 0 (result about t).
DD sin_point(const Point& p) {
  const double* T = p.T;
  const DD ct = two_prod(T[4], T[6], T[7], p.th, p.th_hi, p.th_lo);
  const DD sv = two_prod(T[0], T[2], T[3], p.hv, p.hv_hi, p.hv_lo);
  const DD a = two_sum(T[0], ct.hi);
  const DD b = two_sum(a.hi, sv.hi);
  double small = T[1] + T[4] * p.tl + T[5] * p.th + T[1] * p.hv;
  small += ct.lo + sv.lo + a.lo + b.lo;
  small += T[0] * p.cm_rest;
  small += T[4] * p.sp;
  return fast_two_sum(b.hi, small);
}

// cos(a+t) = C - S t + C(cos t - 1) - S(sin t - t), the same way; the
// result is above 0.7, errors within 2^-73.
DD cos_point(const Point& p) {
  const double* T = p.T;
  const DD st = two_prod(T[0], T[2], T[3], p.th, p.th_hi, p.th_lo);
  const DD cv = two_prod(T[4], T[6], T[7], p.hv, p.hv_hi, p.hv_lo);
  const DD a = two_sum(T[4], -st.hi);
  const DD b = two_sum(a.hi, cv.hi);
  double small = T[5] - T[0] * p.tl - T[1] * p.th + T[5] * p.hv;
  small += (cv.lo - st.lo) + a.lo + b.lo;
  small += T[4] * p.cm_rest;
  small -= T[0] * p.sp;
  return fast_two_sum(b.hi, small);
}

// Error bounds with a margin of four or more over the ones above; the
// relative part also covers the roundings of the test itself.
double sin_point_err(const Point& p, const DD& v) {
  return p.j == 0 ? 0x1p-65 * abs_of(v.hi) : 0x1p-71 + 0x1p-72 * abs_of(v.hi);
}
double cos_point_err(const DD& v) { return 0x1p-71 + 0x1p-72 * abs_of(v.hi); }

// Ziv's test: the exact value lies within err of hi + lo; if both ends
// round to one double, so does it (no sine or cosine of a nonzero double
// is a midpoint: they are transcendental).
bool rounds(const DD& v, double err, double& out) {
  const double up = v.hi + (v.lo + err);
  const double down = v.hi + (v.lo - err);
  out = up;
  return up == down;
}

double nan_result() { return std::numeric_limits<double>::quiet_NaN(); }

// The fast value of sin r (or cos r) for a reduced argument, signed as the
// quadrant asks, with its bound; r's own error adds at most red.err.
struct Fast {
  DD v;
  double err;
};

Fast fast_of(const Reduced& red, const Point& p, bool want_cos, bool neg_r) {
  const bool use_cos = want_cos != ((red.q & 1) != 0);
  Fast f;
  if (use_cos) {
    f.v = cos_point(p);
    f.err = cos_point_err(f.v) + red.err;
  } else {
    f.v = sin_point(p);
    if (neg_r) f.v = {-f.v.hi, -f.v.lo};
    f.err = sin_point_err(p, f.v) + red.err;
  }
  // sin x: sin r, cos r, -sin r, -cos r; cos x: cos r, -sin r, -cos r, sin r.
  const bool negate = want_cos ? (red.q == 1 || red.q == 2) : red.q >= 2;
  if (negate) f.v = {-f.v.hi, -f.v.lo};
  return f;
}

}  // namespace

void cr_force_accurate_path(bool on) { force_accurate = on; }
unsigned long long cr_accurate_path_count() { return accurate_count; }

namespace {

constexpr uint64_t kInfinityBits = 0x7ff0000000000000ull;
// |x| < 2^-26: x^2/6 < 2^-54, below half an ulp of x, so sin x is x.
constexpr uint64_t kSinIsXBelow = 0x3e50000000000000ull;
// |x| < 2^-27: x^2/2 < 2^-54, below half an ulp of 1, so cos x is 1.
constexpr uint64_t kCosIsOneBelow = 0x3e40000000000000ull;

// x reduced, and its table point, once for sine and cosine both.
struct Prepared {
  Reduced red;
  bool neg_r;
  Point p;
};

Prepared prepare(double x) {
  const Reduced red = reduce_fast(x);
  const bool neg_r = red.hi < 0;
  return {red, neg_r, neg_r ? point_of(-red.hi, -red.lo) : point_of(red.hi, red.lo)};
}

// The fast result when it rounds with certainty, else the accurate one.
double finish(double x, const Prepared& q, bool cosine) {
  const Fast f = fast_of(q.red, q.p, cosine, q.neg_r);
  double out;
  return rounds(f.v, f.err, out) ? out : accurate(x, cosine);
}

}  // namespace

void cr_sincos(double x, double* s, double* c) {
  const uint64_t ab = bits_of(x) & ~kSignBit;
  if (ab >= kInfinityBits) {
    *s = *c = nan_result();
    return;
  }
  if (ab < kCosIsOneBelow) {
    *s = x;
    *c = 1.0;
    return;
  }
  const bool sin_is_x = ab < kSinIsXBelow;
  if (force_accurate) {
    *s = sin_is_x ? x : accurate(x, false);
    *c = accurate(x, true);
    return;
  }
  const Prepared q = prepare(x);
  *s = sin_is_x ? x : finish(x, q, false);
  *c = finish(x, q, true);
}

double cr_sin(double x) {
  const uint64_t ab = bits_of(x) & ~kSignBit;
  if (ab >= kInfinityBits) return nan_result();
  if (ab < kSinIsXBelow) return x;
  if (force_accurate) return accurate(x, false);
  return finish(x, prepare(x), false);
}

double cr_cos(double x) {
  const uint64_t ab = bits_of(x) & ~kSignBit;
  if (ab >= kInfinityBits) return nan_result();
  if (ab < kCosIsOneBelow) return 1.0;
  if (force_accurate) return accurate(x, true);
  return finish(x, prepare(x), true);
}
