/*
 * Splits paths and judges names purely as text, without asking the system about any file. The
 * answers therefore hold for names that do not exist yet, and resolves_inside depends on its
 * caller having resolved the links in both paths.
 */
#include "platform/path_names.h"

#include <array>

#include "base/text_lines.h"

bool name_has_no_nul(std::string_view path) { return path.find('\0') == std::string_view::npos; }

PathParts split_path(const std::string& path) {
#if defined(_WIN32)
  const size_t slash = path.find_last_of("/\\");
#else
  const size_t slash = path.rfind('/');
#endif
  if (slash == std::string::npos) return PathParts{std::string(1, '.'), path};
  // "/a.png" gives "/" and "a.png", as cutting at 0 would leave no directory; "out/a.png" gives
  // "out" and "a.png". A path that ends in a slash has an empty name.
  return PathParts{slash == 0 ? std::string(1, '/') : path.substr(0, slash), path.substr(slash + 1)};
}

bool resolves_inside(const std::string& real_directory, const std::string& target) {
  if (real_directory.empty() || target.empty()) return false;
  // The closing slash keeps "/data/pics2/a" from passing as inside "/data/pics". The directory
  // itself does not count as inside either.
  const std::string inside = real_directory.back() == '/' ? real_directory : real_directory + "/";
  return target.size() > inside.size() && target.compare(0, inside.size(), inside) == 0;
}

bool is_windows_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  for (const char c : name) {
    // Unsigned, or the bytes of non-ASCII UTF-8 could be negative and be refused as control
    // characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) return false;
  }
  // A device keeps its name whatever follows a dot, and spaces before it.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  // "con .txt" is cut to "con " and then to "con", which is refused; "console.txt" leaves
  // "console" and passes.
  const std::string lower = lower_ascii(stem);
  static constexpr std::array<std::string_view, 6> kDevices = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (const std::string_view device : kDevices)
    if (lower == device) return false;
  // COM0 to COM9 and LPT0 to LPT9, and the superscript digits Windows also
  // takes there (UTF-8 of U+00B9, U+00B2, U+00B3).
  if (lower.size() >= 4 && (lower.compare(0, 3, "com") == 0 || lower.compare(0, 3, "lpt") == 0)) {
    const std::string_view digit = std::string_view(lower).substr(3);
    // "com1" leaves "1" and is refused, while "com10" leaves two characters and is an ordinary
    // name.
    if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') return false;
    if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return false;
  }
  return true;
}
