// The pieces of the glTF export that a writer of a whole scene builds from:
// each adds to a model whose one buffer is `buffer`.
#pragma once

#include <tiny_gltf.h>

#include <vector>

#include "shapetool/mesh.h"

// One primitive of `mode` over the positions (file units, made metres by
// `scale`), behind what the buffer holds.
tinygltf::Primitive add_primitive(tinygltf::Model& model, tinygltf::Buffer& buffer, PartMode mode, int material,
                                  const std::vector<Point3>& positions, double scale);
// A solid's triangles as one primitive per material, in the order met.
tinygltf::Mesh solid_mesh(tinygltf::Model& model, tinygltf::Buffer& buffer, const SolidTriangles& solid,
                          double scale);
// A mesh material as glTF's: colour in linear terms, alpha blending below 1.
tinygltf::Material export_material(const MeshMaterial& material);
