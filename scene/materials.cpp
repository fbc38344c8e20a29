#include "scene/materials.h"

void load_materials() {}
