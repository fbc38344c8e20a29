#include "shapetool/fan_packing.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

constexpr int kMostFanTriangles = kMostPolygonCorners - 2;
constexpr uint32_t kNone = ~0u;

// A triangle seen from one of its corners: the two corners that follow it
// in its winding. Seen from v, triangle (v, next, last) continues a fan
// whose last corner so far is `next`.
struct Incidence {
  uint32_t key;
  int next;
  int last;
  uint32_t triangle;
  uint32_t turn;  // which corner it is seen from
};

// The incidences of one vertex and key: a run of both orders.
struct Group {
  int vertex;
  uint32_t begin, end;
};

struct Packer {
  std::span<const FanTriangle> triangles;
  std::vector<Group> groups;
  std::vector<Incidence> by_next;  // by vertex, then key, next, triangle, turn
  std::vector<Incidence> by_last;  // the same with last for next
  std::vector<uint32_t> group_of;  // by 3 * triangle + turn
  std::vector<uint32_t> left;  // each group's incidences whose triangle is free
  std::vector<uint8_t> across;  // 1 for a group whose vertex lies across a fan's rim
  // By the position of a run of one `next` (or `last`) in the order: no free
  // one lies before it. The start of a group likewise.
  std::vector<uint32_t> next_from, last_from, group_from;
  std::vector<bool> taken;
  // The groups by priority: most free triangles first, then one across a
  // fan's rim, then the one queued last, which keeps the fans growing from
  // those made. Entries whose priority has since changed are passed over.
  std::vector<std::vector<uint32_t>> queue;
  size_t highest = 0;

  uint32_t priority(uint32_t g) const { return 2 * left[g] + across[g]; }
  void queue_group(uint32_t g) {
    if (left[g] == 0) return;
    const uint32_t p = priority(g);
    queue[p].push_back(g);
    highest = std::max<size_t>(highest, p);
  }
  // The group to make a fan around next, or kNone when every triangle is in one.
  uint32_t next_group() {
    for (;;) {
      while (highest > 0 && queue[highest].empty()) --highest;
      if (queue[highest].empty()) return kNone;
      const uint32_t g = queue[highest].back();
      queue[highest].pop_back();
      if (left[g] > 0 && priority(g) == highest) return g;
    }
  }

  explicit Packer(std::span<const FanTriangle> t) : triangles(t) {}

  void sort_incidences() {
    int vertices = 0;
    for (const FanTriangle& t : triangles)
      for (int c : t.corners) vertices = std::max(vertices, c + 1);
    // Bucketed by vertex first, so that each sort is over one vertex's few.
    std::vector<uint32_t> start(static_cast<size_t>(vertices) + 1);
    for (const FanTriangle& t : triangles)
      for (int c : t.corners) ++start[static_cast<size_t>(c) + 1];
    for (size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
    by_next.resize(3 * triangles.size());
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t i = 0; i < triangles.size(); ++i) {
      const FanTriangle& t = triangles[i];
      for (uint32_t r = 0; r < 3; ++r)
        by_next[fill[static_cast<size_t>(t.corners[r])]++] = {t.key, t.corners[(r + 1) % 3], t.corners[(r + 2) % 3],
                                                               i, r};
    }
    by_last = by_next;
    auto on_next = [](const Incidence& a, const Incidence& b) {
      return std::tie(a.key, a.next, a.triangle, a.turn) < std::tie(b.key, b.next, b.triangle, b.turn);
    };
    auto on_last = [](const Incidence& a, const Incidence& b) {
      return std::tie(a.key, a.last, a.triangle, a.turn) < std::tie(b.key, b.last, b.triangle, b.turn);
    };
    group_of.resize(3 * triangles.size());
    for (int v = 0; v < vertices; ++v) {
      const uint32_t begin = start[static_cast<size_t>(v)], end = start[static_cast<size_t>(v) + 1];
      std::sort(by_next.begin() + begin, by_next.begin() + end, on_next);
      std::sort(by_last.begin() + begin, by_last.begin() + end, on_last);
      for (uint32_t i = begin; i < end; ++i) {
        if (i == begin || by_next[i].key != by_next[i - 1].key) groups.push_back({v, i, end});
        if (i != begin && by_next[i].key != by_next[i - 1].key) groups[groups.size() - 2].end = i;
        group_of[3 * by_next[i].triangle + by_next[i].turn] = static_cast<uint32_t>(groups.size() - 1);
      }
    }
  }

  void start() {
    sort_incidences();
    next_from.resize(by_next.size());
    last_from.resize(by_last.size());
    for (uint32_t i = 0; i < by_next.size(); ++i) next_from[i] = last_from[i] = i;
    taken.assign(triangles.size(), false);
    across.assign(groups.size(), 0);
    uint32_t largest = 0;
    for (const Group& g : groups) largest = std::max(largest, g.end - g.begin);
    queue.resize(2 * static_cast<size_t>(largest) + 2);
    for (uint32_t g = 0; g < groups.size(); ++g) {
      group_from.push_back(groups[g].begin);
      left.push_back(groups[g].end - groups[g].begin);
      queue_group(g);
    }
  }

  // The first free incidence of group g whose `field` is `value`, or kNone.
  template <int Incidence::* field>
  uint32_t find(const std::vector<Incidence>& order, std::vector<uint32_t>& from, uint32_t g, int value) {
    const Group& group = groups[g];
    const auto run = std::lower_bound(order.begin() + group.begin, order.begin() + group.end, value,
                                      [](const Incidence& a, int v) { return a.*field < v; });
    const auto at = static_cast<uint32_t>(run - order.begin());
    if (at == group.end || order[at].*field != value) return kNone;
    uint32_t i = from[at];
    while (i < group.end && order[i].*field == value && taken[order[i].triangle]) ++i;
    from[at] = i;
    return i < group.end && order[i].*field == value ? i : kNone;
  }

  // The vertex across each rim edge of a fan, which a tiling of fans that
  // leaves no triangle alone has at a hub too, comes before others of its count.
  void mark_across(const Incidence& in_fan) {
    const uint32_t rim = group_of[3 * in_fan.triangle + (in_fan.turn + 1) % 3];
    const uint32_t n = find<&Incidence::last>(by_last, last_from, rim, in_fan.last);
    if (n == kNone) return;
    const uint32_t g = group_of[3 * by_last[n].triangle + (by_last[n].turn + 1) % 3];
    if (across[g] == 0) {
      across[g] = 1;
      queue_group(g);
    }
  }

  void take(uint32_t triangle) {
    taken[triangle] = true;
    for (uint32_t r = 0; r < 3; ++r) {
      const uint32_t g = group_of[3 * triangle + r];
      --left[g];
      queue_group(g);
    }
  }

  // The longest chain the walk finds around group g's vertex, from its
  // first free triangle forwards and then backwards.
  Fan fan_of(uint32_t g) {
    uint32_t i = group_from[g];
    while (taken[by_next[i].triangle]) ++i;
    group_from[g] = i;
    // The chain's corners after the vertex, in a window it grows both ways in.
    std::array<int, 2 * kMostFanTriangles + 1> chain{};
    size_t low = kMostFanTriangles, high = low + 1;
    chain[low] = by_next[i].next;
    chain[high] = by_next[i].last;
    std::array<Incidence, kMostFanTriangles> in_fan;
    in_fan[0] = by_next[i];
    take(by_next[i].triangle);
    int count = 1;
    for (; count < kMostFanTriangles; ++count) {
      const uint32_t n = find<&Incidence::next>(by_next, next_from, g, chain[high]);
      if (n == kNone) break;
      chain[++high] = by_next[n].last;
      in_fan[static_cast<size_t>(count)] = by_next[n];
      take(by_next[n].triangle);
    }
    for (; count < kMostFanTriangles; ++count) {
      const uint32_t n = find<&Incidence::last>(by_last, last_from, g, chain[low]);
      if (n == kNone) break;
      chain[--low] = by_last[n].next;
      in_fan[static_cast<size_t>(count)] = by_last[n];
      take(by_last[n].triangle);
    }
    uint32_t first = in_fan[0].triangle;
    for (int k = 0; k < count; ++k) {
      first = std::min(first, in_fan[static_cast<size_t>(k)].triangle);
      mark_across(in_fan[static_cast<size_t>(k)]);
    }
    Fan fan{first, by_next[i].key, static_cast<int>(high - low + 2), {}};
    fan.corners[0] = groups[g].vertex;
    std::copy(chain.begin() + static_cast<ptrdiff_t>(low), chain.begin() + static_cast<ptrdiff_t>(high) + 1,
              fan.corners.begin() + 1);
    return fan;
  }
};

}  // namespace

std::vector<Fan> pack_fans(std::span<const FanTriangle> triangles) {
  Packer p(triangles);
  p.start();
  std::vector<Fan> fans;
  for (uint32_t g = p.next_group(); g != kNone; g = p.next_group()) fans.push_back(p.fan_of(g));
  std::sort(fans.begin(), fans.end(), [](const Fan& a, const Fan& b) { return a.first < b.first; });
  return fans;
}
