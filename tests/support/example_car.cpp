#include "tests/support/example_car.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace {

constexpr int kPaintJobs = 5;
using Paint = std::array<uint8_t, kPaintJobs>;  // material of paint job k at k - 1

// Materials of examples/defmat.txt.
constexpr Paint kBody = {1, 2, 3, 4, 5};  // red, blue, yellow, green, white
constexpr Paint kRoof = {6, 7, 8, 9, 10};  // a darker or contrasting roof per job
constexpr uint8_t kUnderside = 11;
constexpr uint8_t kTyre = 12;  // its hub is drawn in material 14
constexpr uint8_t kWindow = 13;  // "glass"
constexpr uint8_t kGrille = 15;  // "grill"
constexpr uint8_t kHeadlight = 16;
constexpr uint8_t kTailLight = 17;
constexpr uint8_t kTrim = 18;
constexpr uint8_t kAntenna = 22;
constexpr uint8_t kAntennaTip = 23;
constexpr uint8_t kBeacon = 24;

Paint all(uint8_t material) {
  Paint p;
  p.fill(material);
  return p;
}

// Flag byte: bit 0 two-sided, the rest the layer, which decides the order of
// primitives whose depths overlap: details lie on layer 1, over the body.
constexpr uint8_t kOneSided = 0x00;
constexpr uint8_t kTwoSided = 0x01;
constexpr uint8_t kDetail = 0x02;

struct Point {
  int16_t x;
  int16_t y;
  int16_t z;
};

Point mirrored(Point p) { return {static_cast<int16_t>(-p.x), p.y, p.z}; }

// The body: one closed hull. Its side profile (y, z) at x = +-26, from the
// tail bottom round over the top to the nose bottom; the roof is narrower,
// at x = +-19, so the side windows lean in.
constexpr int16_t kSide = 26;
constexpr int16_t kRoofSide = 19;
constexpr Point kTailBottom{kSide, -54, 6};
constexpr Point kTailTop{kSide, -54, 18};
constexpr Point kBootFront{kSide, -36, 20};  // foot of the rear window
constexpr Point kScuttle{kSide, 22, 20};  // foot of the windscreen
constexpr Point kNoseTop{kSide, 54, 15};
constexpr Point kNoseBottom{kSide, 54, 6};
constexpr Point kRoofRear{kRoofSide, -24, 31};
constexpr Point kRoofFront{kRoofSide, 8, 31};

// Wheels: centre height and radius 8, so they stand on the ground.
constexpr int16_t kWheelBase = 34;  // axles at y = +-34
constexpr int16_t kWheelRadius = 8;
constexpr int16_t kWheelOuter = 29;  // outer face, outside the body side
constexpr int16_t kWheelInner = 27;

struct Model {
  ArchiveShape shape;
};

uint8_t point(Model& m, Point p) {
  auto& v = m.shape.vertices;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].x == p.x && v[i].y == p.y && v[i].z == p.z) return static_cast<uint8_t>(i);
  }
  v.push_back({p.x, p.y, p.z});
  return static_cast<uint8_t>(v.size() - 1);
}

void primitive(Model& m, int8_t type, uint8_t flags, const Paint& paint, std::initializer_list<Point> points) {
  ArchivePrimitive p{type, flags, {paint.begin(), paint.end()}, {}};
  for (Point q : points) p.indices.push_back(point(m, q));
  m.shape.primitives.push_back(p);
}

// A flat face of 3 to 10 corners, clockwise seen from outside.
void face(Model& m, const Paint& paint, uint8_t flags, std::initializer_list<Point> corners) {
  primitive(m, static_cast<int8_t>(corners.size()), flags, paint, corners);
}

// The same face on the other side of the car: mirrored, and so listed in
// the opposite order to stay clockwise from outside.
void mirrored_face(Model& m, const Paint& paint, uint8_t flags, std::initializer_list<Point> corners) {
  std::vector<Point> reversed(corners);
  ArchivePrimitive p{static_cast<int8_t>(corners.size()), flags, {paint.begin(), paint.end()}, {}};
  for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) p.indices.push_back(point(m, mirrored(*it)));
  m.shape.primitives.push_back(p);
}

// Both sides of the car at once.
void face_both_sides(Model& m, const Paint& paint, uint8_t flags, std::initializer_list<Point> corners) {
  face(m, paint, flags, corners);
  mirrored_face(m, paint, flags, corners);
}

// Across the car: a face whose corners come in mirrored pairs, given for
// the right side (+x) from one end to the other; the left side follows in
// reverse, closing the loop.
void face_across(Model& m, const Paint& paint, uint8_t flags, std::initializer_list<Point> right) {
  const std::vector<Point> corners(right);
  std::vector<Point> loop(right);
  for (auto it = corners.rbegin(); it != corners.rend(); ++it) loop.push_back(mirrored(*it));
  ArchivePrimitive p{static_cast<int8_t>(loop.size()), flags, {paint.begin(), paint.end()}, {}};
  for (Point q : loop) p.indices.push_back(point(m, q));
  m.shape.primitives.push_back(p);
}

// A wheel on its axle: outer centre and rim point (the disc drawn), a second
// rim point, then the same three on the inner face.
void wheel(Model& m, int16_t side, int16_t axle) {
  const int16_t outer = static_cast<int16_t>(side * kWheelOuter);
  const int16_t inner = static_cast<int16_t>(side * kWheelInner);
  const int16_t top = kWheelRadius * 2;
  const int16_t ahead = static_cast<int16_t>(axle + kWheelRadius);
  primitive(m, 12, kOneSided, all(kTyre),
            {{outer, axle, kWheelRadius}, {outer, axle, top}, {outer, ahead, kWheelRadius},
             {inner, axle, kWheelRadius}, {inner, axle, top}, {inner, ahead, kWheelRadius}});
}

}  // namespace

ArchiveShape example_car_shape() {
  Model m{ArchiveShape{kPaintJobs, {}, {}}};

  // Hull, sides: the lower panel and the leaning side window.
  face_both_sides(m, kBody, kTwoSided, {kTailBottom, kTailTop, kBootFront, kScuttle, kNoseTop, kNoseBottom});
  face_both_sides(m, all(kWindow), kTwoSided, {kRoofRear, kRoofFront, kScuttle, kBootFront});
  // Hull, across the car from the right side, front to back over the top.
  face_across(m, kBody, kOneSided, {kNoseBottom, kNoseTop});  // nose
  face_across(m, kBody, kOneSided, {kNoseTop, kScuttle});  // bonnet
  face_across(m, all(kWindow), kTwoSided, {kScuttle, kRoofFront});  // windscreen
  face_across(m, kRoof, kOneSided, {kRoofFront, kRoofRear});  // roof
  face_across(m, all(kWindow), kTwoSided, {kRoofRear, kBootFront});  // rear window
  face_across(m, kBody, kOneSided, {kBootFront, kTailTop});  // boot lid
  face_across(m, kBody, kOneSided, {kTailTop, kTailBottom});  // tail
  face_across(m, all(kUnderside), kOneSided, {kTailBottom, kNoseBottom});  // floor

  // Details just in front of the nose and behind the tail.
  face(m, all(kGrille), kDetail, {{16, 55, 13}, {-16, 55, 13}, {-16, 55, 8}, {16, 55, 8}});
  face(m, all(kHeadlight), kDetail, {{24, 55, 13}, {18, 55, 13}, {18, 55, 9}, {24, 55, 9}});
  face(m, all(kHeadlight), kDetail, {{-18, 55, 13}, {-24, 55, 13}, {-24, 55, 9}, {-18, 55, 9}});
  face(m, all(kTailLight), kDetail, {{-24, -55, 16}, {-17, -55, 16}, {-17, -55, 11}, {-24, -55, 11}});
  face(m, all(kTailLight), kDetail, {{17, -55, 16}, {24, -55, 16}, {24, -55, 11}, {17, -55, 11}});

  for (int16_t side : {1, -1}) {
    for (int16_t axle : {kWheelBase, static_cast<int16_t>(-kWheelBase)}) wheel(m, side, axle);
  }

  // The rear door's front edge on each side.
  primitive(m, 2, kDetail, all(kTrim), {{kSide, -6, 7}, {kSide, -6, 19}});
  primitive(m, 2, kDetail, all(kTrim), {{-kSide, -6, 7}, {-kSide, -6, 19}});
  // An aerial leaning back from the roof, with a knob on its tip.
  primitive(m, 2, kDetail, all(kAntenna), {{-12, -20, 31}, {-12, -30, 46}});
  primitive(m, 1, 0x04, all(kAntennaTip), {{-12, -30, 46}});
  // A beacon on the roof: a sphere given by its centre and a point on it.
  primitive(m, 11, kDetail, all(kBeacon), {{0, -6, 33}, {0, -6, 36}});
  return m.shape;
}

