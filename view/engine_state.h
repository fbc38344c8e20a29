// The engine's state, all of it, back to how a new process finds it. A job
// that starts here reads nothing that an earlier job in the same process
// left: each layer resets what it owns.
#pragma once

// The scene store, the material table, the camera and view matrix, the race
// state, and the panel's view and mouse. The render size, the target image
// and the display mode belong to the job, which sets them itself.
void reset_engine_state();
