#include "scene/materials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "scene/scene_store.h"
#include "tests/support/archive_builder.h"
#include "tests/support/race_builder.h"

namespace {

// Every material filled with a value no line can give (alpha 0x12), so a
// line that was not applied shows.
void scribble_materials() {
  for (Material& m : materials) {
    for (uint32_t& c : m.colour) c = 0x12345678u;
    m.pattern = 99;
  }
}

void expect_material(int index, uint32_t colour, uint8_t pattern) {
  SCOPED_TRACE("material " + std::to_string(index));
  for (int shade = -8; shade <= 8; ++shade) EXPECT_EQ(material_colour(materials[index], shade), colour);
  EXPECT_EQ(materials[index].pattern, pattern);
}

TEST(MaterialLine, ColourAndKeywordFromFixedColumns) {
  struct Case {
    const char* line;
    uint32_t colour;
    uint8_t pattern;
  } cases[] = {
      {"FF8040 grate", 0xFFFF8040, kPatternGrate},
      {"ff8040GRATE", 0xFFFF8040, kPatternGrate},  // keyword right behind the digits
      {"0000FF  iglass  ", 0xFF0000FF, kPatternInverseGlass},
      {"00FF00 trans", 0xFF00FF00, kPatternTrans},
      {"00FF00 glass2", 0xFF00FF00, kPatternSolid},
      {"", 0xFF000000, kPatternSolid},
      {"AbCdEf   IGrill   ", 0xFFABCDEF, kPatternInverseGrill},
      {"000000 igrate", 0xFF000000, kPatternInverseGrate},
      {"102030 grill", 0xFF102030, kPatternGrill},
      {"102030 Glass", 0xFF102030, kPatternGlass},
      {"F00 grate", 0xFF000F00, kPatternSolid},  // keyword "ate" from column 7
      {"12345678 grate", 0xFF345678, kPatternSolid},  // alpha forced; keyword "78 grate"
      {"123456789ABC", 0xFF789ABC, kPatternSolid},  // low 32 bits of a long number
      {"  \t0000FFglass", 0xFF0000FF, kPatternSolid},  // blanks skipped; column 7 is "0FFglass"
      {"\t\tFF", 0xFF0000FF, kPatternSolid},
      {"00FF00\tglass", 0xFF00FF00, kPatternSolid},  // only spaces are trimmed
      {"00FF00 gla ss", 0xFF00FF00, kPatternSolid},
      {"zz glass", 0xFF000000, kPatternSolid},
      {"zzzzzzglass", 0xFF000000, kPatternGlass},
      {"000000 ", 0xFF000000, kPatternSolid},
      {"FF0000\nabc", 0xFFFF0000, kPatternSolid},  // a line ends at its line end
  };
  materials[0] = {};
  for (const Case& c : cases) {
    EXPECT_EQ(material_line_colour(c.line), c.colour) << '"' << c.line << '"';
    EXPECT_EQ(material_line_pattern(c.line), c.pattern) << '"' << c.line << '"';
  }
  EXPECT_EQ(materials[0].colour[0], 0u) << "reading one line changed the table";
}

// The keyword a code is shown by is the one that selects it again.
TEST(MaterialLine, PatternKeywordSelectsItsCode) {
  for (int code = 0; code <= 255; ++code) {
    const std::string_view word = pattern_keyword(static_cast<uint8_t>(code));
    const bool named = code >= kPatternGrate && code <= kPatternTrans;
    EXPECT_EQ(word.empty(), !named) << code;
    if (named) {
      EXPECT_EQ(material_line_pattern("000000 " + std::string(word)), code) << word;
    }
  }
}

TEST(MaterialTable, LineEndsAndTheNumberOfLines) {
  scribble_materials();
  // CR LF, a lone CR, a lone LF, an empty line, LF CR (two ends), and a last
  // line without an end.
  load_materials_from_text("000001 grate\r\n000002\r000003 glass\n\n000005\n\r000007 trans");
  expect_material(0, 0xFF000001, kPatternGrate);
  expect_material(1, 0xFF000002, kPatternSolid);
  expect_material(2, 0xFF000003, kPatternGlass);
  expect_material(3, 0xFF000000, kPatternSolid);
  expect_material(4, 0xFF000005, kPatternSolid);
  expect_material(5, 0xFF000000, kPatternSolid);
  expect_material(6, 0xFF000007, kPatternTrans);
  for (int m = 7; m < kLoadedMaterials; ++m) expect_material(m, 0xFF000000, kPatternSolid);
  // Only materials 0 to 128 come from the file.
  expect_material(kLoadedMaterials, 0x12345678u, 99);
  expect_material(kMaterialCount - 1, 0x12345678u, 99);

  std::string long_text;
  for (int k = 1; k <= 140; ++k) long_text += std::to_string(100000 + k) + "\n";
  load_materials_from_text(long_text);
  expect_material(0, 0xFF100001, kPatternSolid);
  expect_material(128, 0xFF100129, kPatternSolid);
  expect_material(129, 0x12345678u, 99);
}

// Runs in a directory of its own, since the table is read from the current
// directory.
class MaterialFile : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("polysnap_materials_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

TEST_F(MaterialFile, MissingFileGivesOpaqueBlack) {
  scribble_materials();
  load_materials();
  for (int m = 0; m < kLoadedMaterials; ++m) expect_material(m, 0xFF000000, kPatternSolid);
  expect_material(kLoadedMaterials, 0x12345678u, 99);
}

TEST_F(MaterialFile, ReadsDefmatFromTheCurrentDirectory) {
  scribble_materials();
  ASSERT_TRUE(write_text_file(kMaterialFile, "FF0000 glass\r\n00ff00\r\n"));
  load_materials();
  expect_material(0, 0xFFFF0000, kPatternGlass);
  expect_material(1, 0xFF00FF00, kPatternSolid);
  expect_material(2, 0xFF000000, kPatternSolid);
}

// The file is read a piece at a time and no line is held: a line of any
// length, or a line end that falls between two pieces, reads as the same
// text in memory does.
TEST_F(MaterialFile, FileReadsAsItsTextDoesWhateverTheLineLengths) {
  std::string text = "FF0000" + std::string(3 << 20, ' ') + "glass   \n";  // keyword far out
  text += "00FF00 grate" + std::string(70000, 'x') + "\r";                 // decided early, skipped
  text += std::string(65536 - text.size() % 65536 - 3, '0') + "12\r\n";     // CR LF across a piece
  text += "123456789ABC trans\n0000FF";
  scribble_materials();
  load_materials_from_text(text);
  Material from_text[kLoadedMaterials];
  std::copy(materials, materials + kLoadedMaterials, from_text);
  EXPECT_EQ(from_text[0].pattern, kPatternGlass);
  EXPECT_EQ(from_text[1].colour[0], 0xFF00FF00u);
  EXPECT_EQ(from_text[1].pattern, kPatternSolid);
  EXPECT_EQ(from_text[2].colour[0], 0xFF000012u);
  EXPECT_EQ(from_text[3].colour[0], 0xFF789ABCu);  // the low 32 bits, alpha forced
  EXPECT_EQ(from_text[3].pattern, kPatternSolid);  // the keyword column holds digits
  EXPECT_EQ(from_text[4].colour[0], 0xFF0000FFu);
  scribble_materials();
  ASSERT_TRUE(write_text_file(kMaterialFile, text));
  load_materials();
  for (int m = 0; m < kLoadedMaterials; ++m) {
    EXPECT_EQ(materials[m].colour[0], from_text[m].colour[0]) << m;
    EXPECT_EQ(materials[m].pattern, from_text[m].pattern) << m;
  }
}

TEST_F(MaterialFile, HugeOrUnreadableFilesCostNoMemoryAndDoNotBlock) {
  ASSERT_TRUE(write_text_file(kMaterialFile, "FF0000 glass\n"));
  ASSERT_TRUE(extend_file(kMaterialFile, uint64_t{100} << 30));  // then zeros: one endless line
  scribble_materials();
  load_materials();
  expect_material(0, 0xFFFF0000, kPatternGlass);
  expect_material(1, 0xFF000000, kPatternSolid);
#if !defined(_WIN32)
  std::filesystem::remove(kMaterialFile);
  ASSERT_EQ(::mkfifo(kMaterialFile, 0600), 0);  // no writer: a blocking open would wait forever
  scribble_materials();
  load_materials();
  expect_material(0, 0xFF000000, kPatternSolid);
#endif
}

}  // namespace
