// Validation of JSON documents against a shipped JSON Schema (draft 2020-12) with Python's
// jsonschema module, for the end-to-end tests of the JSON report and the season JSON.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// The outcome of validating documents against a schema.
enum class Validation { kValid, kInvalid, kNoValidator };

// Validates every document file against the schema file with `python` (the interpreter's path;
// empty or missing: no validator); `why` receives the errors found.
Validation ValidateAgainstSchema(const std::string& python, const std::string& schema,
                                 const std::vector<std::string>& documents, std::string& why);

// Why a test skips the schema check when there is no validator.
inline constexpr const char* kNoValidatorMessage =
    "python3 with the jsonschema module (Debian: python3-jsonschema) is not installed; the "
    "schema check is skipped";

}  // namespace e2e
