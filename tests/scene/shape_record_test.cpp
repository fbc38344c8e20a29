/*
 * Checks that views over raw shape records and archive directories report what the bytes hold and
 * nothing beyond them. The test writers turn plain structures into bytes, the view functions read
 * those back, and the fields are compared. Both kinds of data are also cut at each length, which
 * fixes what a view may report from a short buffer. A start taken from the directory is then
 * handed to view_shape_record_at, the path from an archive to one of its records.
 */
#include "scene/shape_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "scene/scene_store.h"
#include "tests/support/archive_builder.h"

namespace {

std::vector<uint8_t> span_bytes(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

// Two paint jobs, a polygon, a type without indices and an index past V.
ArchiveShape sample() {
  ArchiveShape s{2, {{-32768, 32767, -1}, {1, 2, 3}, {512, -512, 256}}, {}};
  // With 3, 5, 0 and 2 indices after their two materials, no two primitives have the same length,
  // so next_primitive finds each start only if it got the length before it right.
  s.primitives = {{kTriangle, 0x81, {7, 8}, {0, 1, 2}},
                  {5, 0x01, {9, 10}, {2, 1, 0, 1, 2}},
                  {13, 0xFE, {11, 12}, {}},
                  {kLine, 0x00, {13, 14}, {0, 200}}};
  s.reserved = 0x5A;
  s.unread = {1, 2, 3};
  s.unread_fill = 0x77;
  return s;
}

TEST(ShapeRecordView, ReadsBackWhatTheWriterWrote) {
  const ArchiveShape shape = sample();
  std::vector<uint8_t> bytes = shape_record_bytes(shape);
  const size_t length = bytes.size();
  bytes.insert(bytes.end(), {0xAB, 0xCD});  // trailing bytes are not the record's
  const ShapeRecordView r = view_shape_record(bytes);
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.length, length);
  EXPECT_EQ(r.declared_vertices, 3);
  EXPECT_EQ(r.declared_primitives, 4);
  EXPECT_EQ(r.paint_jobs, 2);
  EXPECT_EQ(r.reserved, 0x5A);
  ASSERT_EQ(r.vertices_held, 3);
  ASSERT_EQ(r.primitives_held, 4);
  for (int k = 0; k < 3; ++k) {
    const RecordVertex v = record_vertex(r, k);
    const RecordVertex& w = shape.vertices[static_cast<size_t>(k)];
    EXPECT_EQ(v.x, w.x);
    EXPECT_EQ(v.y, w.y);
    EXPECT_EQ(v.z, w.z);
  }
  // The file stores x, z, y.
  EXPECT_EQ(bytes[4 + 6 + 2], 3);
  // The block takes eight bytes for each declared primitive, here 4 * 8 = 32: the three bytes
  // given in unread, then 29 of unread_fill.
  EXPECT_EQ(span_bytes(record_unread_block(r)),
            (std::vector<uint8_t>{1, 2, 3, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
                                  0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
                                  0x77, 0x77, 0x77}));
  RecordPrimitive p;
  size_t k = 0;
  for (PrimitiveCursor c = first_primitive(r); next_primitive(c, p); ++k) {
    ASSERT_LT(k, shape.primitives.size());
    const ArchivePrimitive& w = shape.primitives[k];
    EXPECT_EQ(p.type, w.type);
    EXPECT_EQ(p.flags, w.flags);
    EXPECT_EQ(span_bytes(p.materials), w.materials);
    EXPECT_EQ(span_bytes(p.indices), w.indices);
    // Only the line at k = 3 fails, as its index 200 is not below the three vertices; the type
    // without indices passes.
    EXPECT_EQ(indices_within(p, r.declared_vertices), k != 3);
  }
  EXPECT_EQ(k, shape.primitives.size());
}

TEST(ShapeRecordView, CutShortHoldsOnlyWholeFieldsAndIsNeverComplete) {
  // With no primitives, a record cut inside its vertices must still be
  // incomplete: nothing but the vertices tells.
  for (const ArchiveShape& shape : {sample(), ArchiveShape{1, {{1, 2, 3}, {4, 5, 6}}, {}}}) {
    const std::vector<uint8_t> whole = shape_record_bytes(shape);
    // Header, six bytes a vertex and eight unread bytes a primitive: for the sample 4 + 18 + 32 =
    // 54, so no cut below 54 can hold a primitive.
    const size_t primitives_start = 4 + 6 * shape.vertices.size() + 8 * shape.primitives.size();
    for (size_t size = 0; size < whole.size(); ++size) {
      SCOPED_TRACE(size);
      const ShapeRecordView r = view_shape_record(std::span<const uint8_t>(whole.data(), size));
      EXPECT_FALSE(r.complete);
      EXPECT_EQ(r.declared_vertices, size > 0 ? shape.vertices.size() : 0);
      EXPECT_EQ(r.paint_jobs, size > 2 ? shape.paint_jobs : 0);
      // A vertex cut part way is not counted: 15 bytes give (15 - 4) / 6 = 1. Sizes below 4 are
      // tested first because size is unsigned and size - 4 would wrap.
      EXPECT_EQ(r.vertices_held, size < 4 ? 0 : std::min<int>(shape.vertices.size(), (size - 4) / 6));
      if (size < primitives_start) {
        EXPECT_EQ(r.primitives_held, 0);
      }
      // Each held primitive lies inside the cut.
      RecordPrimitive p;
      int held = 0;
      for (PrimitiveCursor c = first_primitive(r); next_primitive(c, p); ++held)
        EXPECT_LE(p.indices.data() + p.indices.size(), whole.data() + size);
      EXPECT_EQ(held, r.primitives_held);
      // The missing last byte belongs to the last primitive, so that one is never held. The
      // maximum with 1 makes the bound mean zero held for the shape without primitives.
      EXPECT_LT(r.primitives_held, std::max<int>(1, shape.primitives.size()));
    }
    EXPECT_TRUE(view_shape_record(whole).complete);
  }
}

TEST(ShapeRecordView, AStartOutsideTheBytesHoldsNothing) {
  const std::vector<uint8_t> bytes = shape_record_bytes(sample());
  const int64_t size = static_cast<int64_t>(bytes.size());
  // The largest start has 32 zero low bits, so a view that narrowed it to 32 bits would find a
  // complete record at 0 and fail here.
  for (int64_t start : {int64_t{-1}, size, size + 1, int64_t{1} << 40}) {
    const ShapeRecordView r = view_shape_record_at(bytes, start);
    EXPECT_FALSE(r.complete) << start;
    EXPECT_EQ(r.paint_jobs, 0) << start;
  }
  EXPECT_TRUE(view_shape_record_at(bytes, 0).complete);
}

TEST(ArchiveDirectoryView, ReadsNamesOffsetsAndStartsAsFarAsTheBytesGo) {
  const std::vector<uint8_t> archive = archive_bytes(
      {{"car1", shape_record_bytes(sample())}, {"ab", {}}, {"wheel", shape_record_bytes(sample())}});
  const int64_t data_start = archive_data_start(3);
  const int64_t record_size = static_cast<int64_t>(shape_record_bytes(sample()).size());
  // Names take four bytes: a shorter one is padded with zeros and a longer one cut, so wheel reads
  // whee.
  const EntryName names[] = {{'c', 'a', 'r', '1'}, {'a', 'b', 0, 0}, {'w', 'h', 'e', 'e'}};
  const int64_t starts[] = {data_start, data_start + record_size, data_start + record_size};
  for (size_t size = 0; size <= static_cast<size_t>(data_start); ++size) {
    SCOPED_TRACE(size);
    const ArchiveDirectoryView d = view_archive_directory(std::span<const uint8_t>(archive.data(), size));
    EXPECT_EQ(d.has_count, size >= 6);
    EXPECT_EQ(d.count, size >= 6 ? 3 : 0);
    for (int i = 1; i <= 3; ++i) {
      EntryName name{};
      const bool has_name = archive_entry_name(d, i, name);
      EXPECT_EQ(has_name, size >= 6 + 4 * size_t(i));
      if (has_name) {
        EXPECT_EQ(name, names[i - 1]);
      }
      int64_t start = 0;
      const bool has_start = archive_entry_start(d, i, start);
      // All three names come before the offsets, hence the 12. Entry 1 has its start from 22 bytes
      // on and entry 3 from 30, although the records themselves lie past the cut.
      EXPECT_EQ(has_start, size >= 6 + 12 + 4 * size_t(i));
      if (has_start) {
        EXPECT_EQ(start, starts[i - 1]);
      }
    }
    EntryName name{};
    int64_t start = 0;
    EXPECT_FALSE(archive_entry_name(d, 0, name));
    EXPECT_FALSE(archive_entry_start(d, 0, start));
  }
  const ShapeRecordView car = view_shape_record_at(archive, starts[0]);
  EXPECT_TRUE(car.complete);
  EXPECT_EQ(car.length, static_cast<size_t>(record_size));
}

TEST(ArchiveDirectoryView, OffsetsAreSignedAndCountedFromTheDirectoryEnd) {
  std::vector<uint8_t> archive = archive_bytes({{"car1", {}}});
  // One entry makes a directory of 6 + 4 + 4 = 14 bytes, so the start becomes -6.
  // archive_entry_start still succeeds; it is view_shape_record_at that turns a negative start
  // into an incomplete view.
  put_le32(archive, archive_offset_position(1, 1), -20);
  const ArchiveDirectoryView d = view_archive_directory(archive);
  int32_t offset = 0;
  int64_t start = 0;
  ASSERT_TRUE(archive_entry_offset(d, 1, offset));
  ASSERT_TRUE(archive_entry_start(d, 1, start));
  EXPECT_EQ(offset, -20);
  EXPECT_EQ(start, archive_data_start(1) - 20);
}

}  // namespace
