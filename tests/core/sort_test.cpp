#include "core/numeric/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "core/numeric/hybrid_sort.h"
#include "core/system/parallel_bands.h"

namespace sort_test {

namespace {

template <typename T>
struct Member {
  const char* name;
  int (*sort)(T*, int32_t);
  bool descending;
};

const Member<uint16_t> kUshort[] = {{"ushort", u_sort_ushort, false},
                                    {"ushort_desc", u_sort_ushort_desc, true}};
const Member<int32_t> kInt[] = {{"int", u_sort_int, false},
                                {"int_desc", u_sort_int_desc, true},
                                {"long", u_sort_long, false},
                                {"long_desc", u_sort_long_desc, true},
                                {"insertion_int", u_insertion_sort_int, false},
                                {"insertion_int_desc", u_insertion_sort_int_desc, true}};
const Member<float> kFloat[] = {{"float", u_sort_float, false},
                                {"float_desc", u_sort_float_desc, true}};
const Member<double> kDouble[] = {{"double", u_sort_double, false},
                                  {"double_desc", u_sort_double_desc, true}};

template <typename T>
std::vector<T> expected(std::vector<T> v, bool descending) {
  if (descending) std::sort(v.begin(), v.end(), std::greater<T>());
  else std::sort(v.begin(), v.end());
  return v;
}

// Inputs that have broken quicksorts: runs, plateaus, organ pipes, saw teeth and noise.
template <typename T>
std::vector<std::vector<T>> shapes(int32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<T>> out(7, std::vector<T>(size_t(n)));
  for (int32_t i = 0; i < n; ++i) {
    out[0][i] = T(rng() % 60000);
    out[1][i] = T(rng() % 4);
    out[2][i] = T(i < n / 2 ? i : n - i);
    out[3][i] = T(i % 97);
    out[4][i] = T(i);
    out[5][i] = T(n - i);
    out[6][i] = T(i == n / 3 ? 0 : i);  // sorted but for one element
  }
  return out;
}

template <typename T, size_t N>
void check_members(const Member<T> (&members)[N], bool include_insertion_only) {
  for (int32_t n : {1, 2, 3, 14, 15, 16, 17, 31, 200, 2000}) {
    for (const auto& input : shapes<T>(n, uint32_t(n))) {
      for (const auto& m : members) {
        if (!include_insertion_only && std::string(m.name).rfind("insertion", 0) == 0) continue;
        SCOPED_TRACE(testing::Message() << m.name << " n=" << n);
        std::vector<T> v = input;
        EXPECT_EQ(m.sort(v.data(), n), 0);
        EXPECT_EQ(v, expected(input, m.descending));
      }
    }
  }
}

TEST(Sort, EveryMemberOrdersEveryShape) {
  check_members(kUshort, true);
  check_members(kInt, true);
  check_members(kFloat, true);
  check_members(kDouble, true);
}

TEST(Sort, CountOfZeroOrBelowTouchesNothing) {
  for (const auto& m : kInt) {
    std::vector<int32_t> v = {3, 1, 2};
    for (int32_t n : {0, -1, -100}) {
      EXPECT_EQ(m.sort(v.data(), n), 0) << m.name;
      EXPECT_EQ(v, (std::vector<int32_t>{3, 1, 2})) << m.name;
    }
  }
}

TEST(Sort, UshortComparesUnsigned) {
  std::vector<uint16_t> v = {65535, 1, 32768, 0};
  u_sort_ushort(v.data(), 4);
  EXPECT_EQ(v, (std::vector<uint16_t>{0, 1, 32768, 65535}));
  u_sort_ushort_desc(v.data(), 4);
  EXPECT_EQ(v, (std::vector<uint16_t>{65535, 32768, 1, 0}));
}

// Zeros of both signs compare equal but stay distinguishable, which shows how ties are placed:
// ordered input is left alone, opposite-ordered input is reversed, short input is sorted stably.
std::vector<int> zero_signs(const std::vector<float>& v) {
  std::vector<int> s;
  for (float x : v)
    if (x == 0.0f) s.push_back(std::signbit(x) ? -1 : 1);
  return s;
}

TEST(Sort, TiePlacementOfOrderedReversedAndShortInput) {
  struct Case {
    const char* what;
    int (*sort)(float*, int32_t);
    std::vector<float> in;
    std::vector<int> signs;  // signs of the zeros in the result, left to right
  } cases[] = {
      {"ascending input untouched", u_sort_float, {-1, 0.0f, -0.0f, 1}, {1, -1}},
      {"non-increasing input reversed", u_sort_float, {1, 0.0f, -0.0f, -1}, {-1, 1}},
      {"short input stable", u_sort_float, {2, 0.0f, 5, -0.0f, -3, 0.0f, 1}, {1, -1, 1}},
      {"descending input untouched", u_sort_float_desc, {1, 0.0f, -0.0f, -1}, {1, -1}},
      {"ascending input sorted stably when short", u_sort_float_desc, {-1, 0.0f, -0.0f, 1},
       {1, -1}},
      {"15 elements by insertion alone", u_sort_float,
       {9, 0.0f, 8, -0.0f, 7, 6, 0.0f, 5, 4, -0.0f, 3, 2, 1, 10, 11}, {1, -1, 1, -1}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> v = c.in;
    c.sort(v.data(), int32_t(v.size()));
    bool desc = c.sort == u_sort_float_desc;
    EXPECT_TRUE(desc ? std::is_sorted(v.rbegin(), v.rend()) : std::is_sorted(v.begin(), v.end()));
    EXPECT_EQ(zero_signs(v), c.signs);
  }
}

// Up to 15 elements the insertion sort alone orders the array, so ties keep their order whatever
// the input: the zeros' signs come out as a stable sort leaves them.
TEST(Sort, FifteenOrFewerElementsKeepTiesInOrder) {
  std::mt19937 rng(15);
  const float values[] = {0.0f, -0.0f, 1, -1, 2};
  for (int32_t n = 2; n <= 15; ++n)
    for (int trial = 0; trial < 300; ++trial) {
      std::vector<float> in(static_cast<size_t>(n));
      for (float& v : in) v = values[rng() % 5];
      for (bool descending : {false, true}) {
        std::vector<float> v = in, want = in;
        (descending ? u_sort_float_desc : u_sort_float)(v.data(), n);
        if (descending) std::stable_sort(want.begin(), want.end(), std::greater<float>());
        else std::stable_sort(want.begin(), want.end());
        // An input already in the other order is reversed, not sorted.
        if (!descending && std::is_sorted(in.begin(), in.end(), std::greater<float>()) &&
            !std::is_sorted(in.begin(), in.end()))
          want.assign(in.rbegin(), in.rend());
        ASSERT_EQ(zero_signs(v), zero_signs(want)) << "n=" << n << " trial " << trial << " desc=" << descending;
      }
    }
}

// A million ordered or reverse-ordered values: a first-element pivot would need n levels of
// recursion and n^2/2 comparisons here.
template <typename T, size_t N>
void check_million(const Member<T> (&members)[N], T (*value)(int32_t)) {
  const int32_t n = 1000000;
  std::vector<T> up(static_cast<size_t>(n)), down(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) up[i] = value(i), down[n - 1 - i] = value(i);
  for (const auto& m : members) {
    if (std::string(m.name).rfind("insertion", 0) == 0) continue;
    for (bool from_up : {true, false}) {
      std::vector<T> v = from_up ? up : down;
      m.sort(v.data(), n);
      EXPECT_TRUE(v == (m.descending ? down : up)) << m.name << " from_up=" << from_up;
    }
  }
}

TEST(Sort, MillionOrderedAndReversedElements) {
  check_million(kInt, +[](int32_t i) { return i - 500000; });
  check_million(kDouble, +[](int32_t i) { return double(i) * 0.5; });
  check_million(kFloat, +[](int32_t i) { return float(i); });
  check_million(kUshort, +[](int32_t i) { return uint16_t(i / 16); });
}

// Ordered, reversed, organ-pipe and nearly ordered inputs in either direction split evenly: about
// n log2 n comparisons, as for noise, never a fall back to the heap sort after a run of
// one-sided splits (which takes several times that).
TEST(Sort, PatternedInputsTakeAboutNLogNComparisons) {
  const int32_t n = 1 << 17;
  const double nlogn = double(n) * 17;
  for (const auto& [name, value] :
       std::initializer_list<std::pair<const char*, int32_t (*)(int32_t, int32_t)>>{
           {"ascending", +[](int32_t i, int32_t) { return i; }},
           {"descending", +[](int32_t i, int32_t m) { return m - i; }},
           {"organ pipes", +[](int32_t i, int32_t m) { return i < m / 2 ? i : m - i; }},
           {"one out of place", +[](int32_t i, int32_t m) { return i == m / 3 ? 0 : i; }},
           {"plateaus of 16", +[](int32_t i, int32_t) { return i / 16; }}}) {
    for (bool descending : {false, true}) {
      std::vector<int32_t> v(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) v[size_t(i)] = value(i, n);
      long compares = 0;
      auto before = [&](int32_t x, int32_t y) { return ++compares, descending ? y < x : x < y; };
      ts_sort::hybrid_sort(v.data(), n, before, !descending);
      EXPECT_LT(double(compares), 1.5 * nlogn) << name << (descending ? ", descending" : ", ascending");
      EXPECT_TRUE(v == expected(v, descending)) << name;
    }
  }
}

// An adversary that decides the values while the sort runs, always in the way that hurts a
// quicksort most (McIlroy's construction). The comparison count must stay O(n log n).
struct Adversary {
  std::vector<int32_t> val;
  int32_t gas, solid = 0, candidate = 0;
  long compares = 0;
  explicit Adversary(int32_t n) : val(size_t(n), n), gas(n) {}
  int cmp(int32_t x, int32_t y) {
    ++compares;
    if (val[x] == gas && val[y] == gas) val[x == candidate ? x : y] = solid++;
    if (val[x] == gas) candidate = x;
    else if (val[y] == gas) candidate = y;
    return val[x] - val[y];
  }
};

TEST(Sort, AdversarialInputStaysNLogN) {
  const int32_t n = 20000;
  for (bool descending : {false, true}) {
    Adversary adv(n);
    std::vector<int32_t> items(n);
    for (int32_t i = 0; i < n; ++i) items[i] = i;
    auto before = [&](int32_t x, int32_t y) {
      return descending ? adv.cmp(y, x) < 0 : adv.cmp(x, y) < 0;
    };
    ts_sort::hybrid_sort(items.data(), n, before, !descending);
    EXPECT_LT(adv.compares, 8L * n * 15) << "descending=" << descending;
    for (int32_t i = 1; i < n; ++i) {
      int c = adv.val[items[i - 1]] - adv.val[items[i]];
      ASSERT_TRUE(descending ? c >= 0 : c <= 0) << i;
    }
  }
}

}  // namespace

TEST(RadixSort, SameOrderAsTheComparisonSort) {
  for (int32_t n : {0, 1, 2, 5000, 70001}) {
    std::vector<int32_t> a(static_cast<size_t>(n)), scratch(static_cast<size_t>(n));
    uint32_t x = 12345u + uint32_t(n);
    for (auto& v : a) {
      x = x * 1103515245u + 12345u;
      v = int32_t(x);
    }
    if (n > 3) {
      a[0] = INT32_MIN;
      a[1] = INT32_MAX;
      a[2] = 0;
      a[3] = -1;
    }
    std::vector<int32_t> b = a;
    u_radix_sort_int(a.data(), n, scratch.data());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << n;
  }
  std::vector<int32_t> same(9000, -7), scratch(9000);  // every digit pass skipped
  u_radix_sort_int(same.data(), 9000, scratch.data());
  EXPECT_EQ(same, std::vector<int32_t>(9000, -7));
}

// The sort spread over the workers on arrays large enough for it: the comparison sort's order for
// values over the whole range, a narrow one (each range counted), a wide one whose ranges are
// sorted by digits, one value only, and one value with a few far outliers (one range holding
// nearly all), on 1, 3 and 40 threads.
TEST(RadixSort, SpreadOverThreadsSameOrderAsTheComparisonSort) {
  std::mt19937 rng(11);
  struct Case {
    const char* name;
    std::function<int32_t(size_t)> value;
  };
  const Case cases[] = {
      {"whole range", [&](size_t i) { return i == 7 ? INT32_MIN : i == 9 ? INT32_MAX : int32_t(rng()); }},
      {"narrow", [&](size_t) { return int32_t(rng() % 2001) - 1000; }},
      {"wide", [&](size_t) { return int32_t(rng() % (1u << 26)) - (1 << 25); }},
      {"one value", [&](size_t) { return -7; }},
      {"outliers", [&](size_t i) { return i % 50000 == 3 ? int32_t(rng()) : 12345 + int32_t(rng() % 3); }},
  };
  for (const Case& c : cases)
    for (int32_t n : {1 << 18, 300001}) {
      std::vector<int32_t> in(static_cast<size_t>(n));
      for (size_t i = 0; i < in.size(); ++i) in[i] = c.value(i);
      std::vector<int32_t> want = in;
      std::sort(want.begin(), want.end());
      for (int threads : {1, 3, 40}) {
        u_set_parallel_threads(threads);
        std::vector<int32_t> a = in, scratch(in.size());
        u_radix_sort_int_spread(a.data(), n, scratch.data());
        u_set_parallel_threads(0);
        EXPECT_TRUE(a == want) << c.name << " " << n << " on " << threads;
      }
    }
}

}  // namespace sort_test
