// Semantic versions as the Go family writes them: Semantic Versioning 2.0.0 with a leading
// "v", plus the shorthands vMAJOR and vMAJOR.MINOR (which stand for vMAJOR.0.0 and
// vMAJOR.MINOR.0). Every operation accepts any text; an invalid version is never an error,
// it compares below every valid one and its parts are empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace semver {

// Whether v is a valid version, full or shorthand ("v1", "v1.2", "v1.2.3-pre+build").
bool IsValid(std::string_view v);

// The full form without build metadata: "v1.2" → "v1.2.0", "v1.2.3+meta" → "v1.2.3";
// "" for an invalid version.
std::string Canonical(std::string_view v);

// -1, 0 or +1 as v is below, equal to or above w in precedence. Build metadata is ignored;
// invalid versions are equal to each other and below all valid ones.
int Compare(std::string_view v, std::string_view w);

// "v1.2.3" → "v1"; "" for an invalid version.
std::string Major(std::string_view v);

// "v1.2.3" → "v1.2", "v1" → "v1.0"; "" for an invalid version.
std::string MajorMinor(std::string_view v);

// "v1.2.3-pre+build" → "-pre"; "" when there is none or v is invalid.
std::string Prerelease(std::string_view v);

// "v1.2.3+build" → "+build"; "" when there is none or v is invalid.
std::string Build(std::string_view v);

// The higher of the two in canonical form ("" when both are invalid).
std::string Max(std::string_view v, std::string_view w);

// Sorts in increasing precedence; versions of equal precedence (and invalid ones) by text.
void Sort(std::vector<std::string>& list);

} // namespace semver
