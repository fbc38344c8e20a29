// tinygltf's own code for the Windows build, from Debian's header: Linux
// links Debian's shared library instead, which has no Windows build.
#define TINYGLTF_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <tiny_gltf.h>
