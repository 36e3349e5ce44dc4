/*
 * Matches a whole name against a wildcard pattern in a loop, comparing units through foldCase.
 */
#include "common/wildcard.h"

#include "common/utf.h"

namespace ce {

bool wildcardMatch(std::u16string_view pattern, std::u16string_view name) {
    if (pattern == u"*.*") return true;
    // Iterative matching with one backtrack point: linear in practice, never recursive.
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || foldCase(pattern[p]) == foldCase(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            // Let the last * take one more unit and retry: *ab on aab fails at the second a, then
            // matches from there.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // Pattern left over means no match.
    return p == pattern.size();
}

}  // namespace ce
