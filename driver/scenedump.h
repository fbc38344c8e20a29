// scenedump: lists what the loaders make of a race directory and its
// libraries, one record a line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "driver/race_command.h"

extern const RaceCommand kSceneDumpCommand;

// The whole command behind main; returns the exit status.
int run_scenedump(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
