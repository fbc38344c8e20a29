/*
 * Holds the one global result of the TGA reader and writers. An operation resets it at the start
 * and tga_fail records a code with its message.
 */
#include "image/tga_common.h"

#include "image/tga_format.h"

TgaStatus tga_status;

void tga_reset_status() {
  tga_status.code = kTgaOk;
  tga_status.message.clear();
  tga_status.refusal = OutputProblem::none;
}

const char* tga_status_reason() {
  // A refusal recorded by the output layer is more specific than the general message, so it takes
  // precedence.
  if (tga_status.refusal != OutputProblem::none) return output_problem_text(tga_status.refusal);
  return tga_status.message.c_str();
}

std::string tga_failure_text(std::string_view file_name) {
  if (tga_status.refusal != OutputProblem::none) return output_refusal_text(file_name, tga_status.refusal);
  return tga_status.message;
}

const char* tga_message(int16_t code, int16_t depth_bits) {
  for (const TgaMessage& m : kTgaMessages)
    if (m.code == code && m.depth_bits == depth_bits) return m.text;
  return "";
}

// Clears refusal, so a caller with one to report must store it after this call.
void tga_fail(int16_t code, int16_t depth_bits) {
  tga_status.code = code;
  tga_status.message = tga_message(code, depth_bits);
  tga_status.refusal = OutputProblem::none;
}

