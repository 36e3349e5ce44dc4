// The word a mistyped command or option was probably meant to be, for "did you mean" hints.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ce {

// Edit distance counting an insertion, deletion, substitution or swap of two neighbours as one step.
size_t editDistance(std::string_view a, std::string_view b);

// The candidate nearest to `word`, or empty when none is near enough to be a plausible typo
// (at most two steps, and fewer steps than `word` has letters). A candidate that begins with
// `word` (three letters or more) counts as one step away.
std::string nearestWord(std::string_view word, const std::vector<std::string_view>& candidates);

}  // namespace ce
