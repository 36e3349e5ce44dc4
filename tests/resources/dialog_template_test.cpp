// The dialog compiler writes the documented template layout byte for byte, and refuses bad scripts.
#include <gtest/gtest.h>

#include "dialog.h"
#include "script.h"
#include "template_reader.h"

namespace {

// Feeds short dialog scripts to rescomp and checks what comes out at three depths. One script is
// compiled and compared with literal bytes, another is compiled and walked by readDialog, and
// style expressions are checked on the parsed Dialog before any compiling. Whole scripts with one
// mistake each go through compileScript, which must throw a rescomp::Error that starts with file
// name and line. Tests share no state, so each can be changed alone.
TEST(DialogTemplate, SmallDialogHasTheDocumentedBytes) {
    rescomp::Dialog d = rescomp::parseDialogBody(R"(
        style   WS_POPUP | WS_CAPTION | DS_MODALFRAME
        rect    10 20 100 50
        font    8 "Ab"
        caption "Hi"
        control BUTTON "OK" 1 5 6 40 12 BS_DEFPUSHBUTTON
        control "my_class" #7 -1 1 2 3 4 NOT WS_VISIBLE exstyle WS_EX_CLIENTEDGE
    end)");
    // The first item starts at 36 and takes 18 bytes of fixed fields, 4 of class, 6 of text and 2
    // of creation data, ending at 66. Two padding bytes bring the second to 68. That one ends at
    // 110 with no padding after it, and the vector comparison would notice any.
    const std::vector<uint8_t> expected = {
        0xC0, 0x00, 0xC0, 0x80,  0, 0, 0, 0,  2, 0,          // style (DS_SETFONT added), exstyle, count
        10, 0, 20, 0, 100, 0, 50, 0,                          // x y cx cy
        0, 0,  0, 0,  'H', 0, 'i', 0, 0, 0,                   // no menu, no class, caption
        8, 0,  'A', 0, 'b', 0, 0, 0,                          // point size, face; ends at 36, DWORD aligned
        0x01, 0x00, 0x00, 0x50,  0, 0, 0, 0,                  // WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON
        5, 0, 6, 0, 40, 0, 12, 0,  1, 0,                      // x y cx cy id
        0xFF, 0xFF, 0x80, 0x00,                               // class ordinal BUTTON
        'O', 0, 'K', 0, 0, 0,  0, 0,                          // text, no creation data
        0, 0,                                                 // padding to the next DWORD
        0x00, 0x00, 0x00, 0x40,  0x00, 0x02, 0x00, 0x00,      // WS_CHILD only, WS_EX_CLIENTEDGE
        1, 0, 2, 0, 3, 0, 4, 0,  0xFF, 0xFF,                  // x y cx cy, id -1
        'm', 0, 'y', 0, '_', 0, 'c', 0, 'l', 0, 'a', 0, 's', 0, 's', 0, 0, 0,   // class name
        0xFF, 0xFF, 7, 0,  0, 0,                              // text ordinal 7, no creation data
    };
    EXPECT_EQ(rescomp::compileDialog(d), expected);
}

// With no font the header ends at 30, so the items start at 32, 60, 92, 124 and 152. The second
// and fourth need two padding bytes after them, the others none.
TEST(DialogTemplate, EveryItemStartsOnADwordAndReadsBack) {
    // Text lengths of odd and even counts shift the items through every alignment case.
    rescomp::Dialog d = rescomp::parseDialogBody(R"(
        rect 0 0 10 10
        caption "odd"
        control STATIC "a" 1 0 0 1 1 SS_LEFT
        control STATIC "ab" 2 0 0 1 1 SS_CENTER
        control EDIT "abc" 3 0 0 1 1 ES_NUMBER
        control COMBOBOX "" 4 0 0 1 1 CBS_DROPDOWNLIST | WS_VSCROLL
        control LISTBOX #65535 5 0 0 1 1 LBS_NOTIFY
    end)");
    std::vector<uint8_t> bytes = rescomp::compileDialog(d);
    auto r = readDialog(bytes.data(), bytes.size());
    ASSERT_TRUE(r);
    // The reader must stop exactly at the last byte, so neither a missing field nor a stray tail
    // passes.
    EXPECT_EQ(r->end, bytes.size());
    EXPECT_EQ(r->style & 0x40, 0u) << "no font given, so no DS_SETFONT";
    ASSERT_EQ(r->items.size(), 5u);
    // Predefined window classes are stored as ordinals: STATIC twice, then EDIT, COMBOBOX and
    // LISTBOX.
    const uint16_t classes[] = {0x82, 0x82, 0x81, 0x85, 0x83};
    for (size_t i = 0; i < r->items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r->items[i].offset % 4, 0u);
        EXPECT_EQ(r->items[i].id, i + 1);
        EXPECT_TRUE(r->items[i].cls.ordinal);
        EXPECT_EQ(r->items[i].cls.id, classes[i]);
    }
    // WS_CHILD | WS_VISIBLE (0x50000000) come unasked, WS_VSCROLL adds 0x00200000 and
    // CBS_DROPDOWNLIST adds 3.
    EXPECT_EQ(r->items[3].style, 0x50200003u);
    EXPECT_TRUE(r->items[4].text.ordinal);
    // The highest ordinal equals the 0xFFFF marker before it and must still read as a value.
    EXPECT_EQ(r->items[4].text.id, 0xFFFF);
}

// NOT clears bits gathered so far: WS_POPUPWINDOW is 0x80880000, and without WS_BORDER
// (0x00800000) it is 0x80080000.
TEST(DialogTemplate, StyleExpressions) {
    struct Case {
        const char* style;
        uint32_t expected;
    } cases[] = {
        {"0", 0},
        {"0x80C808C0", 0x80C808C0},
        {"WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT", 0x80C808C0},
        {"WS_POPUPWINDOW | NOT WS_BORDER", 0x80080000},
        {"LBS_STANDARD", 0x00A00003},
        {"ES_NUMBER | 1", 0x2001},
    };
    for (const Case& c : cases) {
        rescomp::Dialog d = rescomp::parseDialogBody(std::string("style ") + c.style + "\nend");
        EXPECT_EQ(d.style, c.expected) << c.style;
    }
}

TEST(DialogTemplate, BadScriptsAreRefusedWithTheLine) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"dialog 1\n style WS_BOGUS\nend\n", "x.rc:2: unknown style 'WS_BOGUS'"},
        {"dialog 1\n style WS_POPUP |\nend\n", "x.rc:2: a style must follow '|'"},
        {"dialog 1\n rect 0 0 10\nend\n", "x.rc:2: missing cy"},
        {"dialog 1\n control WIDGET \"\" 1 0 0 1 1\nend\n", "x.rc:2: unknown control class 'WIDGET' (quote a class name)"},
        {"dialog 1\n control BUTTON \"\" 70000 0 0 1 1\nend\n", "x.rc:2: id 70000 out of range -1..65535"},
        {"dialog 1\n caption \"open\nend\n", "x.rc:2: unterminated string"},
        {"dialog 1\n style WS_POPUP\n", "x.rc:1: dialog without 'end'"},
        {"dialog 0\nend\n", "x.rc:1: resource ids are 1..65535"},
        {"dialog 5\nend\ndialog 5\nend\n", "x.rc:3: resource defined twice"},
        {"menu 1\n", "x.rc:1: unknown resource kind 'menu'"},
        {"bitmap 1 \"missing.txt\"\n", "x.rc:1: cannot read"},
    };
    // A missing 'end' is reported at the line that opens the dialog, a duplicate at its second
    // definition.
    for (const Case& c : cases) {
        try {
            rescomp::compileScript(c.script, "x.rc");
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const rescomp::Error& e) {
            // rfind with position 0 tests for a prefix, so a message may go on after the expected
            // part.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

}  // namespace
