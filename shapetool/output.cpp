/*
 * Writes a set of files in two passes: the first opens each output and writes its bytes, the
 * second finishes them in the same order. Either pass stops at its first failure, with the reason
 * in `error`.
 */
#include "shapetool/output.h"

#include <memory>

#include "base/text_escape.h"
#include "platform/output_file.h"

bool write_output_files(const std::vector<OutputBytes>& files, std::string& error) {
  std::vector<std::unique_ptr<OutputFile>> outputs;
  for (const OutputBytes& file : files) {
    outputs.push_back(std::make_unique<OutputFile>());
    OutputFile& out = *outputs.back();
    if (!open_output(file.path, out, file.origin) || !write_output(out, file.bytes.data(), file.bytes.size())) {
      error = cut_quoted_text(file.path) + ": " + output_refusal_text(file.path, out.problem);
      return false;  // each unfinished output is abandoned as it goes
    }
  }
  // Reached only once every file's bytes are written; outputs[i] belongs to files[i].
  for (size_t i = 0; i < files.size(); ++i) {
    if (!finish_output(*outputs[i])) {
      error = cut_quoted_text(files[i].path) + ": " + output_refusal_text(files[i].path, outputs[i]->problem);
      return false;
    }
  }
  return true;
}
