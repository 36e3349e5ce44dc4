// The page on show: the store's current page pushed into the main window's controls and read back.
#pragma once
#include "store/store.h"

// Opens the store and sets the page slider to its pages.
void openPages();
void loadCurrentPage();
void saveCurrentPage();
// The same without telling the user; false when the file refused (the page stays changed).
bool writeCurrentPage();
// Shows `page`, the current position's page as it was in memory when the file refused it, and keeps it
// changed so the next save writes it.
void restoreUnsavedPage(const PageRecord& page);
// What the user is doing when the changed page on show is left behind.
enum class LeavePage { Close, TurnPage, NewPage, PageList };
// Saves the changed page before it is left. When the file refuses, asks whether to go on without it;
// true when the caller may go on (saved, or the user chose to drop the change).
bool savePageBeforeLeaving(LeavePage why);
void newPage(bool append);
// Shows the current page of a data file the store took up in place of its own, with the slider set to it.
void showReopenedPages();
void deleteCurrentPage();
