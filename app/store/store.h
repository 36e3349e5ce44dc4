// The page store: the only owner of the data file, the header and the current page.
#pragma once
#include "store/file_format.h"

extern HANDLE dataFile;            // INVALID_HANDLE_VALUE without a store
extern FileHeader header;
extern PageRecord currentPage;
extern int pageDirty;
// Without a store for the whole run, the user has chosen to go on without it: not asked again.
extern bool goingOnWithoutStore;

// The store's module state as at the start of a run (for a new run in the same process); the handle is
// dropped, not closed.
void resetStoreState();

void openStore();
// Tells the user that a change to the page did not reach the data file (it stays in memory).
void reportPageNotSaved();
// Makes an empty page after the current one, or at the end when `append`, and makes it the current page;
// false (the user told) when the file refused or is full.
bool addPage(bool append);
// Frees the current page's slot and makes the first page current; false (the user told) when the file
// refused.
bool removeCurrentPage();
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
// An empty page with the header's default interval and sound.
void makeEmptyPage(PageRecord& record);

// The 240 model's picture is one row longer than the ink field. The file cannot keep that row, so it is
// kept per slot for the run: a page shown again in the same run gets its bottom row back; a page loaded
// from the file gets a white one.
constexpr int kBottomRowBytes = 26;
constexpr int kPictureCapacity = kInkFieldSize + kBottomRowBytes;
// Bytes of the screen model's picture in packed 1-bit rows.
int pictureLength();
// The picture of `record` with the bottom row of `slot`, and back.
void assemblePicture(const PageRecord& record, int slot, BYTE* picture);
void storePicture(PageRecord& record, int slot, const BYTE* picture);
