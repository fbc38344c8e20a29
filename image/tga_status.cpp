#include "image/tga_common.h"

#include "image/tga_format.h"

TgaStatus tga_status;

void tga_reset_status() {
  tga_status.code = kTgaOk;
  tga_status.message.clear();
}

void tga_fail(int16_t code, const char* message) {
  tga_status.code = code;
  tga_status.message = message;
}

