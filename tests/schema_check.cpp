/*
 * Validates JSON files by running an embedded Python script in a child process and mapping its
 * exit code to a Validation.
 */
#include "tests/schema_check.h"

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace e2e {

Validation ValidateAgainstSchema(const std::string& python, const std::string& schema,
                                 const std::vector<std::string>& documents, std::string& why) {
  // An uncaught Python exception also exits with 1, so an unreadable document or a malformed
  // schema ends as kInvalid too.
  static const char* kScript =
      "import sys, json\n"
      "try:\n"
      "    import jsonschema\n"
      "except ImportError:\n"
      "    sys.exit(77)\n"
      "schema = json.load(open(sys.argv[1]))\n"
      "jsonschema.Draft202012Validator.check_schema(schema)\n"
      "validator = jsonschema.Draft202012Validator(schema)\n"
      "bad = 0\n"
      "for path in sys.argv[2:]:\n"
      "    for error in validator.iter_errors(json.load(open(path))):\n"
      "        print(path, list(error.absolute_path), error.message)\n"
      "        bad = 1\n"
      "sys.exit(bad)\n";
  if (python.empty() || !Exists(python)) return Validation::kNoValidator;
  // With -c, sys.argv[0] is "-c" itself, so the schema is argv[1] and the documents start at
  // argv[2].
  std::vector<std::string> args = {"-c", kScript, schema};
  args.insert(args.end(), documents.begin(), documents.end());
  const RunResult run = RunProgram(python, args, "/");
  if (run.exitCode == 77) return Validation::kNoValidator;
  // Both kNoValidator returns come earlier and leave why as the caller passed it.
  why = run.console;
  return run.exitCode == 0 ? Validation::kValid : Validation::kInvalid;
}

}  // namespace e2e
