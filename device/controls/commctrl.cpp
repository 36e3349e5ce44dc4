// Initialisation of the common controls: the trackbar always, the month calendar on request.
#include "commctrl.h"

#include "classes.h"

void InitCommonControls() {
    ce::controls::registerTrackbarClass();
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
    if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    ce::controls::registerTrackbarClass();
    if (icc->dwICC & ICC_DATE_CLASSES) ce::controls::registerMonthCalendarClass();
    return TRUE;
}
