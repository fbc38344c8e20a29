// Draws an exported .glb with Mesa's software OpenGL from the camera the
// render job places, back faces culled, each primitive flat in its
// material's base colour on polysnap's magenta, and writes the picture as
// a PPM, rows top first.
//   shapetool_coverage_render model.glb width height picture.ppm [cw]
// "cw" takes clockwise faces as the front instead, to show what a wrong
// winding would look like.
// The view is built from the render job's own numbers, so the picture is
// polysnap's framing drawn by a renderer that knows nothing of the engine.
#include <GL/osmesa.h>
#include <GL/gl.h>
#include <tiny_gltf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/render_job.h"
#include "shapetool/column_matrix.h"
#include "geometry/transform.h"

namespace {

bool no_images(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  return true;
}

Matrix rows(std::initializer_list<double> v) {  // written row by row
  Matrix m{};
  int i = 0;
  for (double x : v) {
    m[(i % 4) * 4 + i / 4] = x;
    ++i;
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s model.glb width height picture.ppm [cw]\n", argv[0]);
    return 2;
  }
  const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(no_images, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  if (!loader.LoadBinaryFromFile(&model, &err, &warn, argv[1])) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], err.c_str());
    return 1;
  }
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
  if (context == nullptr || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, w, h)) {
    std::fprintf(stderr, "no OSMesa context\n");
    return 1;
  }

  // Model: interchange axes back to the archive's (x = -X, y = Z, z = Y),
  // the object's yaw, then the offset from the camera and the camera's
  // pitch; eye space then looks down -z with y up.
  const double yaw = kObjectYaw, pitch = -kCameraPitch;
  const double cy = kCameraYNumerator / w, cz = kCameraZNumerator / h + kCameraZOffset;
  // The file is in metres, the camera in scene units: the unit the asset
  // records (an export without one is a metre per unit).
  const auto& extras = model.asset.extras;
  const double u = extras.Has("unit") && extras.Get("unit").IsNumber() ? 1 / extras.Get("unit").GetNumberAsDouble() : 1;
  const Matrix to_archive = rows({-u, 0, 0, 0, 0, 0, u, 0, 0, u, 0, 0, 0, 0, 0, 1});
  const Matrix turn = rows({std::cos(yaw), -std::sin(yaw), 0, 0, std::sin(yaw), std::cos(yaw), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  const Matrix move = rows({1, 0, 0, 0, 0, 1, 0, -cy, 0, 0, 1, -cz, 0, 0, 0, 1});
  const Matrix tilt = rows({1, 0, 0, 0, 0, std::cos(pitch), -std::sin(pitch), 0, 0, std::sin(pitch), std::cos(pitch), 0, 0, 0, 0, 1});
  const Matrix to_eye = rows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1});
  const Matrix modelview = multiply(to_eye, multiply(tilt, multiply(move, multiply(turn, to_archive))));
  // Pixels from the engine's projection: x' = 0.3 x / d, scaled by the
  // screen scale about the centre.
  const double fx = 2 * kScreenScale * kProjectionFactor / w, fy = 2 * kScreenScale * kProjectionFactor / h;
  const double n = 0.01, f = 100;
  const Matrix projection = rows({fx, 0, 0, 0, 0, fy, 0, 0, 0, 0, -(f + n) / (f - n), -2 * f * n / (f - n), 0, 0, -1, 0});

  glViewport(0, 0, w, h);
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glFrontFace(argc == 6 && std::strcmp(argv[5], "cw") == 0 ? GL_CW : GL_CCW);
  glCullFace(GL_BACK);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(projection.data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(modelview.data());
  for (const auto& mesh : model.meshes)
    for (const auto& p : mesh.primitives) {
      const auto& a = model.accessors[static_cast<size_t>(p.attributes.at("POSITION"))];
      const auto& view = model.bufferViews[static_cast<size_t>(a.bufferView)];
      const unsigned char* data = model.buffers[static_cast<size_t>(view.buffer)].data.data() + view.byteOffset + a.byteOffset;
      const bool two_sided = p.material >= 0 && model.materials[static_cast<size_t>(p.material)].doubleSided;
      // The colour as the material table holds it: the factor is linear.
      float colour[3] = {0, 0, 0};
      if (p.material >= 0) {
        const auto& factor = model.materials[static_cast<size_t>(p.material)].pbrMetallicRoughness.baseColorFactor;
        for (int k = 0; k < 3; ++k) {
          const double c = factor[static_cast<size_t>(k)];
          colour[k] = static_cast<float>(c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055);
        }
      }
      glColor3fv(colour);
      if (two_sided) glDisable(GL_CULL_FACE);
      else glEnable(GL_CULL_FACE);
      glBegin(p.mode == TINYGLTF_MODE_POINTS ? GL_POINTS : p.mode == TINYGLTF_MODE_LINE ? GL_LINES : GL_TRIANGLES);
      // Our exports list every corner; a model from elsewhere indexes them.
      const auto corner = [&](size_t i) {
        float v[3];
        std::memcpy(v, data + 12 * i, sizeof v);
        glVertex3f(v[0], v[1], v[2]);
      };
      if (p.indices < 0) {
        for (size_t i = 0; i < a.count; ++i) corner(i);
      } else {
        const auto& ia = model.accessors[static_cast<size_t>(p.indices)];
        const auto& iv = model.bufferViews[static_cast<size_t>(ia.bufferView)];
        const unsigned char* at = model.buffers[static_cast<size_t>(iv.buffer)].data.data() + iv.byteOffset + ia.byteOffset;
        const size_t size = static_cast<size_t>(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(ia.componentType)));
        for (size_t i = 0; i < ia.count; ++i) {
          uint32_t index = 0;
          std::memcpy(&index, at + size * i, size);  // little-endian, as glTF is
          corner(index);
        }
      }
      glEnd();
    }
  glFinish();

  std::FILE* out = std::fopen(argv[4], "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "P6\n%d %d\n255\n", w, h);
  for (int row = h - 1; row >= 0; --row)
    for (int x = 0; x < w; ++x) std::fwrite(&pixels[(static_cast<size_t>(row) * w + x) * 4], 1, 3, out);
  std::fclose(out);
  OSMesaDestroyContext(context);
  return 0;
}
