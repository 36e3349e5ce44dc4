// The resource script: a line-based text of our own that reads well in a diff.
//
//   // comment to the end of the line
//   dialog 114
//       style    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER
//       rect     5 5 157 127                  // x y cx cy in dialog units
//       font     8 "MS Sans Serif"            // sets DS_SETFONT
//       caption  "Alarm setting"
//       //       class    text     id    x   y  cx  cy  style (WS_CHILD | WS_VISIBLE implied)
//       control  BUTTON   "OK"     1     7 103 50  14  BS_DEFPUSHBUTTON | WS_TABSTOP
//       control  STATIC   #100     -1    9  16 20  20  SS_ICON          // #n: an ordinal as the text
//       control  "msctls_trackbar32" "" 7 0 0 50 12  TBS_AUTOTICKS exstyle WS_EX_CLIENTEDGE
//   end
//   bitmap 100 "toolstrip.txt" size 19 187      // pixel art; size is checked when given
//   icon   100 "icon16.txt" "icon32.txt"        // one pixel-art file per image size
//   rcdata 7   "notes.bin"                      // any file, as it is
//
// Classes BUTTON, EDIT, STATIC, LISTBOX, SCROLLBAR and COMBOBOX become the ordinals 0x80-0x85;
// a quoted class is a class name. Styles are names, numbers and `NOT name` joined with `|`.
// Names of resources are numbers or quoted strings. File names are relative to the script.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "model.h"

namespace rescomp {

struct Compiled {
    std::vector<Resource> resources;
    std::vector<std::filesystem::path> inputs;   // every file read, for build dependencies
    std::vector<std::pair<std::string, Image>> images;   // pictures by label, for previews
};

// Compiles a script's text; `scriptPath` names it in messages and anchors relative file names.
Compiled compileScript(const std::string& text, const std::filesystem::path& scriptPath);

// Reads a dialog block alone (the lines between "dialog N" and "end"), for tests and tools.
Dialog parseDialogBody(const std::string& text);

// UTF-8 to UTF-16; throws Error on malformed input.
std::u16string utf16(const std::string& s);

}  // namespace rescomp
