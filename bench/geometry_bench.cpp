// Cost of the frame's stages for one instance up to its drawing, against
// the bare copy of the shape into the working tables.
#include <benchmark/benchmark.h>

#include "geometry/camera.h"
#include "geometry/frame.h"
#include "geometry/transform.h"
#include "scene/scene_store.h"

namespace {

// A tilted grid of cells x cells quads (two triangles each) that runs from
// behind the viewer to well in front and past both side edges of the image.
int16_t make_grid(int cells) {
  reset_scene_store();
  const int16_t s = ++shape_count;
  const int side = cells + 1;
  shapes[s] = ShapeEntry{1, static_cast<int16_t>(side * side), 1, static_cast<int16_t>(2 * cells * cells), 0.0};
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) {
      shape_vertices[++vertex_count] =
          ShapeVertex{-1.0 + 2.0 * i / cells, -0.2 + 3.0 * j / cells, -0.3 + 0.2 * j / cells + 0.05 * (i % 3)};
    }
  }
  auto add = [](int32_t a, int32_t b, int32_t c) {
    Primitive& p = primitives[++primitive_count];
    p = Primitive{};
    p.type = kTriangle;
    p.vertex[0] = a;
    p.vertex[1] = b;
    p.vertex[2] = c;
    p.front_material = 1;
    p.back_material = (a % 2) ? -1 : 2;
  };
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const int32_t v = j * side + i + 1;
      add(v, v + side, v + 1);
      add(v + 1, v + side, v + side + 1);
    }
  }
  render_width = 320;
  render_height = 200;
  camera = Camera{0, -0.5, 0.1, 0, -0.15, 0};
  build_view_matrix();
  return s;
}

void BM_InstanceCopy(benchmark::State& state) {
  const int16_t s = make_grid(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    instance_shape(s);
    benchmark::DoNotOptimize(work_primitives[1]);
  }
  state.SetItemsProcessed(state.iterations() * shapes[s].num_primitives);
}

void BM_InstanceToSortedPixels(benchmark::State& state) {
  const int16_t s = make_grid(static_cast<int>(state.range(0)));
  const SceneObject grid{0.0, 0.0, 0.0, 0.0, 0.3, s};
  const InstancePlace place{grid.x, grid.y, grid.z};
  for (auto _ : state) {
    instance_object(grid);
    for (const InstanceStage& stage : instance_stages()) {
      if (stage.work == StageWork::draw) break;
      stage.run(place);
    }
    benchmark::DoNotOptimize(work_primitives[1]);
  }
  state.SetItemsProcessed(state.iterations() * shapes[s].num_primitives);
}

BENCHMARK(BM_InstanceCopy)->Arg(10)->Arg(30);
BENCHMARK(BM_InstanceToSortedPixels)->Arg(10)->Arg(30);

}  // namespace
