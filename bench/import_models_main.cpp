// Writes the import benchmark's models as DIR/big.obj and DIR/big.glb, for
// the whole-process comparison in import_vs_assimp.sh.
#include <cstdio>
#include <string>

#include "bench/import_models.h"

namespace {

// The file is closed even after a short write, and a failed close counts as failure because
// buffered bytes may only reach the disk then.
bool write(const std::string& path, const void* data, size_t n) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: import_models DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  const std::string obj = full_records_obj();
  const std::vector<uint8_t> glb = full_records_glb();
  // DIR must already exist, since fopen creates no directories. If the OBJ fails, the glTF is not
  // attempted.
  if (!write(dir + "/big.obj", obj.data(), obj.size()) || !write(dir + "/big.glb", glb.data(), glb.size())) {
    std::fprintf(stderr, "import_models: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
