/*
 * Scores candidate words by edit distance to a typed word and picks the lowest score.
 */
#include "common/nearest_word.h"

#include <algorithm>

namespace ce {

size_t editDistance(std::string_view a, std::string_view b) {
    // Three rows of the table are enough for the swap rule.
    std::vector<size_t> prev2(b.size() + 1), prev(b.size() + 1), row(b.size() + 1);
    // Turning an empty prefix of `a` into j letters takes j insertions.
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost});
            // The last two letters are crossed, so "ab" to "ba" costs 1 instead of 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], prev2[j - 2] + 1);
        }
        // The two swaps rotate the rows; `row` gets the oldest one, which the next pass
        // overwrites.
        std::swap(prev2, prev);
        std::swap(prev, row);
    }
    return prev[b.size()];
}

std::string nearestWord(std::string_view word, const std::vector<std::string_view>& candidates) {
    std::string_view best;
    size_t bestScore = 3;
    for (std::string_view c : candidates) {
        size_t score = editDistance(word, c);
        if (word.size() >= 3 && c.substr(0, word.size()) == word) score = std::min<size_t>(score, 1);
        // A strict comparison, so the earlier candidate wins a tie, and a two-letter word accepts
        // only a score below 2.
        if (score < bestScore && score < word.size()) {
            best = c;
            bestScore = score;
        }
    }
    return std::string(best);
}

}  // namespace ce
