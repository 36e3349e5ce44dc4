// The page store: the only owner of the data file, the header and the current page.
#pragma once
#include "store/file_format.h"

extern HANDLE dataFile;            // INVALID_HANDLE_VALUE without a store
extern FileHeader header;
extern PageRecord currentPage;
extern int pageDirty;

void openStore();
void loadCurrentPage();
void saveCurrentPage();
// The same without telling the user; false when the file refused (the page stays changed).
bool writeCurrentPage();
// Shows `page`, the current position's page as it was in memory when the file refused it, and keeps it
// changed so the next save writes it.
void restoreUnsavedPage(const PageRecord& page);
// Tells the user that a change to the page did not reach the data file (it stays in memory).
void reportPageNotSaved();
// What the user is doing when the changed page on show is left behind.
enum class LeavePage { Close, TurnPage, NewPage, PageList };
// Saves the changed page before it is left. When the file refuses, asks whether to go on without it;
// true when the caller may go on (saved, or the user chose to drop the change).
bool savePageBeforeLeaving(LeavePage why);
void newPage(bool append);
void deleteCurrentPage();
void movePage(int position, int delta);
void compactStore();

// Reads the whole record of `slot` from the data file; false when it cannot be read whole.
bool readRecord(int slot, PageRecord& out);
// Writes the first `bytes` bytes of `record` to `slot` (whole records and the documented leading parts).
bool writeRecordPrefix(int slot, const PageRecord& record, DWORD bytes);
// The slot of a position, or -1 when the header's order entry is out of range.
int slotOfPosition(int position);
// The position that names `slot`, or -1 when none does.
int positionOfSlot(int slot);

// Page list dialog procedure (dialog 102).
BOOL CALLBACK PageListDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
