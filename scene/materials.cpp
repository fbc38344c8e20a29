#include "scene/materials.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/input_file.h"
#include "scene/scene_store.h"
#include "base/text_lines.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr size_t kKeywordColumn = 6;  // column 7, counted from 0

struct Keyword {
  std::string_view word;
  uint8_t pattern;
};

constexpr Keyword kKeywords[] = {
    {"grate", kPatternGrate}, {"igrate", kPatternInverseGrate}, {"grill", kPatternGrill}, {"igrill", kPatternInverseGrill},
    {"glass", kPatternGlass}, {"iglass", kPatternInverseGlass}, {"trans", kPatternTrans},
};

// Reads the lines of "defmat.txt" as its bytes arrive, holding no line: a
// line matters only as far as its colour digits run and as long as its
// keyword could still be one, so a line of any length costs no memory.
struct MaterialScanner {
  enum class Colour : uint8_t { blanks, digits, done };
  enum class Word : uint8_t { before, inside, after, none };
  static constexpr size_t kLongestKeyword = 6;

  int line = 0;  // material the current line defines
  bool after_cr = false;
  size_t column = 0;  // counted up to the keyword column only
  Colour colour_state = Colour::blanks;
  uint32_t colour = 0;
  Word word_state = Word::before;
  char word[kLongestKeyword];
  size_t word_length = 0;

  bool full() const { return line >= kLoadedMaterials; }

  void end_line() {
    if (full()) return;
    Material& m = materials[line];
    for (uint32_t& shade : m.colour) shade = colour | kOpaque;
    m.pattern = pattern();
    ++line;
    column = 0;
    colour_state = Colour::blanks;
    colour = 0;
    word_state = Word::before;
    word_length = 0;
  }

  uint8_t pattern() const {
    if (word_state != Word::inside && word_state != Word::after) return kPatternSolid;
    const std::string_view w(word, word_length);
    for (const Keyword& keyword : kKeywords) {
      if (w == keyword.word) return keyword.pattern;
    }
    return kPatternSolid;
  }

  void take_colour(char c) {
    const int digit = hex_digit(c);
    if (colour_state == Colour::blanks && (c == ' ' || c == '\t')) return;
    if (digit < 0) {
      colour_state = Colour::done;
      return;
    }
    colour_state = Colour::digits;
    // Unsigned arithmetic wraps, which keeps exactly the low 32 bits however
    // many digits follow.
    colour = colour * 16u + static_cast<uint32_t>(digit);
  }

  void take_keyword(char c) {
    switch (word_state) {
      case Word::before:
      case Word::inside:
        if (c == ' ') {
          if (word_state == Word::inside) word_state = Word::after;
          return;
        }
        if (word_length == kLongestKeyword) {
          word_state = Word::none;
          return;
        }
        word[word_length++] = lower_ascii(c);
        word_state = Word::inside;
        return;
      case Word::after:
        if (c != ' ') word_state = Word::none;
        return;
      case Word::none:
        return;
    }
  }

  // Takes the next bytes, up to the end of the last material line.
  void feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size() && !full()) {
      const char c = bytes[i];
      if (after_cr) {
        after_cr = false;
        if (c == '\n') {
          ++i;
          continue;
        }
      }
      if (c == '\r' || c == '\n') {
        after_cr = c == '\r';
        end_line();
        ++i;
        continue;
      }
      if (colour_state == Colour::done && word_state == Word::none) {
        // Nothing further on this line can matter: on to its end.
        const size_t end = bytes.find_first_of("\r\n", i);
        i = end == std::string_view::npos ? bytes.size() : end;
        continue;
      }
      if (colour_state != Colour::done) take_colour(c);
      if (column < kKeywordColumn) {
        ++column;
      } else {
        take_keyword(c);
      }
      ++i;
    }
  }

  // At the end of the text: the line in progress ends, and every further
  // line is empty.
  void finish() {
    while (!full()) end_line();
  }
};

}  // namespace

std::string_view pattern_keyword(uint8_t pattern) {
  for (const Keyword& keyword : kKeywords) {
    if (keyword.pattern == pattern) return keyword.word;
  }
  return {};
}

namespace {

// A line ends at its first CR or LF: feeding a line end would store the
// material in the table.
std::string_view first_line(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

uint32_t material_line_colour(std::string_view line) {
  MaterialScanner scan;
  scan.feed(first_line(line));
  return scan.colour | kOpaque;
}

uint8_t material_line_pattern(std::string_view line) {
  MaterialScanner scan;
  scan.feed(first_line(line));
  return scan.pattern();
}

void reset_materials() { std::fill(std::begin(materials), std::end(materials), Material{}); }

void load_materials_from_text(std::string_view text) {
  MaterialScanner scan;
  scan.feed(text);
  scan.finish();
}

bool load_materials(const std::string& file_name) {
  MaterialScanner scan;
  InputFile file;
  const bool opened = open_input(file_name, file);
  if (opened) {
    // A missing file reads as no lines.
    char chunk[1 << 16];
    int64_t at = 0;
    while (!scan.full() && at < static_cast<int64_t>(kMaterialReadLimit)) {
      const size_t want = std::min<size_t>(sizeof chunk, kMaterialReadLimit - static_cast<size_t>(at));
      const size_t got = read_input(file, at, chunk, want);
      if (got == 0) break;
      scan.feed(std::string_view(chunk, got));
      at += static_cast<int64_t>(got);
    }
  }
  scan.finish();
  return opened;
}
