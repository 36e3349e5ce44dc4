// The page list through `cedevice`: what it lists, moves refused at the ends, moves written to the file
// while the list is still open, Cancel after a move, choosing by OK and by a double-tap.
#include "pages_session.h"

namespace pages_e2e {
namespace {

using Entries = std::vector<std::string>;

class PageListOnDevice : public Session {
protected:
    // The assertion returns only from this helper, so callers check HasFatalFailure() before they
    // use the list.
    void openList() {
        tapPageListButton();
        ASSERT_TRUE(exists(pageList())) << "the page list did not open";
    }
    void closeWith(const std::string& button) {
        tapButton(button);
        EXPECT_FALSE(exists(pageList())) << button << " did not close the list";
    }
    void select(int index) { tapEntry(pageList(), index); }
    // The header is read after the device has gone idle, so a move just tapped is already in it.
    // Element i is the file slot of the page at position i.
    std::vector<int> orderOnFile(int count) {
        FileHeader h = fileHeader();
        return std::vector<int>(h.pageOrder, h.pageOrder + count);
    }
};

// Three pages "Alpha", "Beta" and one without a title; the last one made is current.
class ThreePagesOnDevice : public PageListOnDevice {
protected:
    // Each new page goes after the current one and becomes current itself, which gives the order
    // Alpha, Beta, untitled and leaves the slider at 2.
    void SetUp() override {
        openProgram();
        if (HasFatalFailure()) return;
        typeTitle("Alpha");
        newPageAfter("Beta");
        newPageAfter("");
    }
};

TEST_F(PageListOnDevice, ASinglePageIsListedAloneAndCannotMove) {
    openProgram();
    ASSERT_FALSE(HasFatalFailure());
    typeTitle("Only");   // not saved yet: the list button saves it before reading the file
    openList();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(items(pageList()), Entries{"1) Only"});
    // A list that reports no selection gives -1. Text without that field gives -2, so a list that
    // was not found cannot pass here.
    EXPECT_EQ(selectedIndex(pageList()), -1) << "nothing is selected when the list opens";
    screenshot("page-list-single.png");

    // Taken after the list has opened, because opening it saves the typed title and so changes the
    // file by itself.
    const auto before = fileBytes();
    // An entry must be selected first, or Up and Down might do nothing merely for lack of a
    // selection.
    select(0);
    EXPECT_EQ(selectedIndex(pageList()), 0);
    for (const char* button : {"Up", "Down"}) {
        tapButton(button);
        EXPECT_EQ(items(pageList()), Entries{"1) Only"}) << button;
        EXPECT_EQ(selectedIndex(pageList()), 0) << button;
        EXPECT_EQ(fileBytes(), before) << button << " wrote to the file";
    }
    closeWith("Cancel");
    EXPECT_EQ(titleShown(), "Only");
}

TEST_F(ThreePagesOnDevice, TitlesInPageOrderAndMovesPastTheEndsAreRefused) {
    openList();
    ASSERT_FALSE(HasFatalFailure());
    const Entries listed{"1) Alpha", "2) Beta", "3) "};
    EXPECT_EQ(items(pageList()), listed) << "an empty title shows as its number, a parenthesis and a space";

    struct Refused {
        int entry;
        const char* button;
    };
    const auto before = fileBytes();
    // Entry 0 has nothing above it and entry 2 nothing below. Comparing all bytes of the file
    // catches even a write that leaves the order alone.
    for (const Refused& r : {Refused{0, "Up"}, Refused{2, "Down"}}) {
        select(r.entry);
        tapButton(r.button);
        EXPECT_EQ(items(pageList()), listed) << r.button << " on entry " << r.entry;
        EXPECT_EQ(selectedIndex(pageList()), r.entry) << r.button << " on entry " << r.entry;
        EXPECT_EQ(fileBytes(), before) << r.button << " on entry " << r.entry << " wrote to the file";
    }
    closeWith("Cancel");
    EXPECT_EQ(titleShown(), "");
    EXPECT_EQ(sliderPos(), 2);
}

TEST_F(ThreePagesOnDevice, AMoveIsOnFileAtOnceAndCancelShowsThePageNowAtTheOldPosition) {
    // Make "Beta", at position 1, the current page.
    openList();
    ASSERT_FALSE(HasFatalFailure());
    select(1);
    closeWith("OK");
    ASSERT_EQ(titleShown(), "Beta");
    ASSERT_EQ(sliderPos(), 1);
    // The slots are read and not assumed to be 0, 1, 2, so the later checks hold for any numbering
    // of the records.
    const std::vector<int> order = orderOnFile(3);

    openList();
    ASSERT_FALSE(HasFatalFailure());
    // The list opens with nothing selected, even though Beta is the current page, so it has to be
    // tapped before Up can move it.
    select(1);
    tapButton("Up");
    EXPECT_EQ(items(pageList()), (Entries{"2) Beta", "1) Alpha", "3) "})) << "a moved entry keeps its number";
    EXPECT_EQ(selectedIndex(pageList()), 0) << "the moved entry stays selected";
    // With slots a, b, c before the move, Up on entry 1 swaps the first two and the file holds b,
    // a, c.
    EXPECT_EQ(orderOnFile(3), (std::vector<int>{order[1], order[0], order[2]})) << "read while the list is open";

    // Cancel does not take the move back; the program stays at position 1 and shows whichever page
    // is there now.
    closeWith("Cancel");
    EXPECT_EQ(titleShown(), "Alpha") << "position 1 now holds Alpha";
    EXPECT_EQ(sliderPos(), 1);

    // Opened again the numbers follow the new order; Down moves back.
    openList();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(items(pageList()), (Entries{"1) Beta", "2) Alpha", "3) "}));
    select(0);
    // Down on entry 0 swaps the same two pages again, so the file returns to the order read at the
    // start and position 1 holds Beta.
    tapButton("Down");
    EXPECT_EQ(items(pageList()), (Entries{"2) Alpha", "1) Beta", "3) "}));
    EXPECT_EQ(orderOnFile(3), order);
    closeWith("Cancel");
    EXPECT_EQ(titleShown(), "Beta");
}

TEST_F(ThreePagesOnDevice, ChoosingByOkOrDoubleTapShowsThePageAndMovesTheSlider) {
    struct Choice {
        const char* how;
        int entry;              // -1: no entry tapped
        std::string title;      // shown afterwards
        int slider;
    };
    // The rows share one device and depend on their order. The first goes from the untitled page
    // to Alpha, the next two must leave Alpha in place, and the last moves on to Beta.
    const Choice choices[] = {
        {"tap and OK", 0, "Alpha", 0},
        {"OK without a choice", -1, "Alpha", 0},
        {"tap and Cancel", 2, "Alpha", 0},
        {"double-tap", 1, "Beta", 1},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.how);
        openList();
        ASSERT_FALSE(HasFatalFailure());
        const std::string how = c.how;
        // The wording of a row also steers the test: "double-tap" takes this branch, a text
        // containing "Cancel" closes with Cancel, and any other text closes with OK.
        if (how == "double-tap") {
            // The double-tap both chooses and closes, so no button is tapped in this branch.
            doubleTapEntry(pageList(), c.entry);
            EXPECT_FALSE(exists(pageList())) << "a double-tap ends the list";
        } else {
            if (c.entry >= 0) select(c.entry);
            closeWith(how.find("Cancel") != std::string::npos ? "Cancel" : "OK");
        }
        EXPECT_EQ(titleShown(), c.title);
        EXPECT_EQ(sliderPos(), c.slider);
    }
}

}  // namespace
}  // namespace pages_e2e
