// Records of more than one paint job from a file's materials: a glTF
// material that stands for a material position carries its paint-job
// table, so an edited model comes back with every paint job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shapetool/mesh.h"

// The paint jobs a rebuilt record takes: `entry_jobs` (an export's J, 0 for
// a model from elsewhere) or the longest table among the materials' that
// the object uses; 1 when none has one.
uint8_t paint_jobs_for(const ImportObject& object, const std::vector<ImportMaterial>& materials, uint8_t entry_jobs);

// build_record with `jobs` paint jobs: a face takes its material's table
// when it has one of that length, else its matched material in every job;
// a kept primitive its own table likewise.
bool build_record_with_paint_jobs(const ImportObject& object, const std::vector<ImportMaterial>& materials,
                                  double metres_per_unit, const std::vector<KeptPrimitive>& kept, uint8_t jobs,
                                  std::vector<uint8_t>& record, std::string& error);

// What that record would hold however far past the limits (measure_record);
// false when it fails for another reason.
bool measure_record_with_paint_jobs(const ImportObject& object, const std::vector<ImportMaterial>& materials,
                                    double metres_per_unit, const std::vector<KeptPrimitive>& kept, uint8_t jobs,
                                    RecordNeeds& needs);
