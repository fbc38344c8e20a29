// shapetool <list|export|export-race|import|icon|convert> ...
//
// Looks inside shape archives, moves shapes to and from glTF 2.0 and
// Wavefront OBJ, makes coverage icons and converts TGA pictures between
// depths. Exit status 0 on success and for --help; 1 with one line on
// standard error, and no output file, on any failure.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "base/text_escape.h"
#include "driver/command_top.h"
#include "driver/version.h"
#include "platform/system.h"

#include "shapetool/commands.h"
#include "shapetool/race_export.h"

namespace {

constexpr const char* kDescription =
    "Look inside shape archives, move shapes to and from glTF and OBJ, make icons and convert pictures.";

// A library's exception that reaches this far is the input's fault: it is
// said in our words, with the file, and its own text is not shown.
template <typename Step>
int on_file(const std::string& path, Step step) {
  try {
    // The step's own status passes through unchanged, so a failure it reports itself gets no
    // second message here.
    return step();
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is itself a std::exception, so it has to be caught before the general
    // handler, which would blame the file's contents for a lack of memory.
    std::fprintf(stderr, "shapetool: %s: out of memory\n", cut_quoted_text(path).c_str());
  } catch (const std::exception&) {
    std::fprintf(stderr, "shapetool: %s: a library failed on what it holds\n",
                 cut_quoted_text(path).c_str());
  }
  return 1;
}

// Declares the subcommands, parses the words once, then runs the one that was parsed. CLI11 keeps
// references to the option variables and fills them during the parse, so they must outlive
// app.parse and hold the user's values only after it.
int run(int argc, char** argv) {
  // The race commands' own front end reads its words, as theirs do.
  if (argc >= 2 && std::string(argv[1]) == "export-race")
    return run_export_race(std::vector<std::string>(argv + 2, argv + argc), stdout, stderr);
  CLI::App app{kDescription, "shapetool"};
  // Both the least and the most are one, so a command line without a subcommand is a parse error
  // and ends in the message that points to --help.
  app.require_subcommand(1, 1);
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", version_line("shapetool"), "Print the version and exit");

  std::string list_archive;
  bool list_json = false;
  CLI::App* list = app.add_subcommand("list", "Entries, counts, materials, boxes and problems of an archive");
  list->add_option("archive", list_archive, "Shape archive")->required();
  list->add_flag("--json", list_json, "Print the listing as JSON");

  ExportOptions ex;
  CLI::App* exp = app.add_subcommand("export", "Write one shape as .glb, .gltf or .obj (with its .mtl)");
  exp->add_option("archive", ex.archive, "Shape archive")->required();
  exp->add_option("--entry", ex.entry, "Entry name (default car1, or the first entry)");
  // The bounds are those of a signed 16-bit integer; a number outside them is refused during the
  // parse, before the archive is looked at.
  exp->add_option("--paint", ex.paint_job, "Paint job (default 1)")->check(CLI::Range(-32768, 32767));
  exp->add_option("--materials", ex.materials, "Material table (default defmat.txt here; black when missing)");
  exp->add_option("--unit", ex.unit, "Metres per scene unit (default 20: the example car is 4.3 m long)")
      ->check(CLI::PositiveNumber);
  exp->add_option("--scale", ex.scale,
                  "Multiply the model by F (default 1; before this version --scale was metres per scene unit)")
      ->check(CLI::PositiveNumber);
  exp->add_option("-o,--output", ex.output, "Output .glb, .gltf or .obj")->required();

  // Only listed here: run reads its words before this parser.
  app.add_subcommand("export-race", "Write a whole race as one animated .glb or .gltf scene (export-race --help)");

  ImportOptions im;
  CLI::App* imp = app.add_subcommand("import", "Build an archive from a .glb, .gltf or .obj model");
  imp->add_option("model", im.model, "Model file")->required();
  imp->add_option("--name", im.settings.name, "Entry name of a model from another tool (default car1)");
  imp->add_flag("--library", im.settings.library, "One entry per object instead of one for the whole model");
  imp->add_option("--materials", im.materials, "Material table to map colours to (default defmat.txt here)");
  // Kept apart from im.settings until after the parse: what counts is whether --unit was given,
  // not its value, and 20 typed by the user looks the same as the initial 20.
  double import_unit = 20;
  CLI::Option* import_unit_option =
      imp->add_option("--unit", import_unit, "Metres per scene unit of a file that records none (default 20)")
          ->check(CLI::PositiveNumber);
  imp->add_option("--scale", im.settings.scale,
                  "Multiply the model by F (default 1; 0.01 for a model made in centimetres; before this version "
                  "--scale divided)")
      ->check(CLI::PositiveNumber);
  // The handle is kept so that --fit-min-silhouette can name this flag as one it needs; given
  // without --fit, that option is a parse error.
  CLI::Option* fit = imp->add_flag("--fit", im.settings.fit,
                                   "Simplify an entry too large for a shape record until it fits (needs meshoptimizer)");
  // capture_default_str copies the present value of fit_floor into the help text, so the default
  // shown there follows the setting and is not written out a second time.
  imp->add_option("--fit-min-silhouette", im.settings.fit_floor,
                  "The least overlap of outlines, 0 to 1, a fit keeps in each view")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 1.0))
      ->needs(fit);
  imp->add_option("-o,--output", im.output, "Output archive")->required();

  std::string icon_archive, icon_output, icon_materials;
  int icon_paint = kDefaultPaintJob;
  CLI::App* icon = app.add_subcommand("icon", "Render the car at 480x320 and shrink it to a 60x40 coverage icon");
  icon->add_option("archive", icon_archive, "Shape archive")->required();
  // Declared without dashes, so it is the second plain word after the archive; when left out,
  // icon_paint keeps kDefaultPaintJob.
  icon->add_option("paint", icon_paint, "Paint job (default 1)")->check(CLI::Range(-32768, 32767));
  icon->add_option("--materials", icon_materials, "Material table (default defmat.txt here; black when missing)");
  icon->add_option("-o,--output", icon_output, "Output .tga, or .png")->required();

  std::string convert_input, convert_output;
  int convert_depth = 32;
  CLI::App* convert = app.add_subcommand("convert", "Write a TGA or PNG picture at 8, 16 or 32 bits");
  convert->add_option("input", convert_input, "Input TGA or PNG")->required();
  convert->add_option("--depth", convert_depth, "8 (level palette), 16 or 32")
      ->required()
      ->check(CLI::IsMember({8, 16, 32}));
  convert->add_option("-o,--output", convert_output, "Output .tga, or .png (not at 16 bits)")->required();

  // CLI11 takes a list of arguments last first.
  std::vector<std::string> arguments = command_arguments(argc, argv);
  // The parser takes words from the back of the vector: "list a.lib --json" has to be handed over
  // as --json, a.lib, list.
  std::reverse(arguments.begin(), arguments.end());
  try {
    // Version and help requests arrive as exceptions derived from ParseError, so their handlers
    // must stand before the general one.
    app.parse(arguments);
  } catch (const CLI::CallForVersion& e) {
    std::fprintf(stdout, "%s\n", e.what());
    return 0;
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    // A subcommand's --help lands here too, with status 0.
    if (e.get_exit_code() == 0) {
      // get_subcommands gives the subcommands met in the parse, so the help printed is that of the
      // one asked about, or the whole program's when there was none.
      const CLI::App* asked = app.get_subcommands().empty() ? &app : app.get_subcommands().front();
      std::fputs(asked->help().c_str(), stdout);
      return 0;
    }
    // The parser's message can repeat words from the command line, so control bytes in them are
    // escaped before they reach the terminal.
    std::fprintf(stderr, "shapetool: %s (try --help)\n", escaped_message_text(e.what()).c_str());
    return 1;
  }

  // In each of these calls on_file gets the input's path, so its messages name the file that was
  // read, not the output.
  if (list->parsed()) return on_file(list_archive, [&] { return run_list(list_archive, list_json, stdout, stderr); });
  if (exp->parsed()) return on_file(ex.archive, [&] { return run_export(ex, stderr); });
  if (imp->parsed()) {
    // Without --unit the setting is left alone, which lets the import tell "not asked" from a
    // request for the default.
    if (import_unit_option->count() > 0) im.settings.unit = import_unit;
    return on_file(im.model, [&] { return run_import(im, stderr); });
  }
  if (icon->parsed()) return on_file(icon_archive, [&] { return run_icon(icon_archive, icon_paint, icon_materials, icon_output, stderr); });
  return on_file(convert_input, [&] { return run_convert(convert_input, convert_depth, convert_output, stderr); });
}

}  // namespace

// Whatever a library throws ends here, escaped like every other message.
int main(int argc, char** argv) {
  // The export-race branch is not wrapped in on_file, so what it throws comes here, as does
  // anything thrown while the parser is being set up.
  return run_command("shapetool", [&] { return run(argc, argv); });
}
