// The page's ink as a picture: black on white at the screen model's size, and as a PNG file.
#pragma once
#include <vector>

#include "shell/device_model.h"
#include "store/file_format.h"

namespace zorpa_export {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> gray;   // one byte per pixel, 0 black, 255 white, rows top-down
};

// The picture of `record` for `model`. Rows the ink field does not hold (the 240 model's bottom row) are
// white, as the program shows a page read from the file.
Picture pictureOf(const PageRecord& record, const DeviceModel& model);

// A grey PNG of `picture`, each pixel `scale` x `scale`; false when libpng refuses.
bool encodePng(const Picture& picture, int scale, std::vector<unsigned char>& png);

}  // namespace zorpa_export
