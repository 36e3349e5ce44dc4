// The hint for a mistyped command or option.
#include <gtest/gtest.h>

#include "common/nearest_word.h"

namespace {

TEST(NearestWord, EditDistanceCountsEachStepOnce) {
    struct Case {
        const char* a;
        const char* b;
        size_t distance;
    };
    for (const Case& c : {Case{"", "", 0}, Case{"", "tap", 3}, Case{"tap", "tap", 0}, Case{"tpa", "tap", 1},
                          Case{"stpo", "stop", 1}, Case{"screnshot", "screenshot", 1}, Case{"kitten", "sitting", 3},
                          Case{"ab", "ba", 1}, Case{"abc", "ca", 3}}) {
        EXPECT_EQ(ce::editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(ce::editDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(NearestWord, SuggestsOnlyPlausibleTypos) {
    const std::vector<std::string_view> commands = {"init", "run", "tap", "type", "up", "stop", "sound",
                                                    "schedule", "screenshot", "service", "wait-idle", "windows"};
    struct Case {
        const char* word;
        const char* nearest;
    };
    for (const Case& c : {
             Case{"tpa", "tap"},             // two letters swapped
             Case{"scheduel", "schedule"},
             Case{"screnshot", "screenshot"},
             Case{"wait", "wait-idle"},      // the beginning of a longer name
             Case{"window", "windows"},
             Case{"innit", "init"},
             Case{"x", ""},                  // one letter is no word to correct
             Case{"ab", ""},                 // two steps from "up" is all of it
             Case{"frobnicate", ""},
             Case{"", ""},
         }) {
        EXPECT_EQ(ce::nearestWord(c.word, commands), c.nearest) << c.word;
    }
    EXPECT_EQ(ce::nearestWord("tap", {}), "");
}

}  // namespace
