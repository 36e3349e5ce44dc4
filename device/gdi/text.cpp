// Text output and measurement: ExtTextOutW, DrawTextW and the extent queries.
#include <algorithm>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "gdi/fonts.h"
#include "gdi/geometry.h"
#include "gdi/raster.h"

namespace ce::gdi {

namespace {

bool isHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool isLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// Advance of each UTF-16 unit: a surrogate pair's width goes to its first unit.
void unitAdvances(FontInstance& f, const char16_t* text, int count, std::vector<int>& out) {
    // Every unit starts at 0, so the second half of a pair keeps 0 and a running sum over the
    // units stays correct at each index.
    out.assign(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        char32_t cp = text[i];
        if (isHigh(text[i]) && i + 1 < count && isLow(text[i + 1])) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // An unpaired half skips this branch and is looked up by its own value.
            cp = 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            out[static_cast<size_t>(i)] = f.advance(cp);
            ++i;
            continue;
        }
        out[static_cast<size_t>(i)] = f.advance(cp);
    }
}

// Sums in 64 bits so that a long text cannot overflow; with a count of 0 the text is not read and
// may be null.
int64_t textWidth(FontInstance& f, const char16_t* text, int count) {
    std::vector<int> adv;
    unitAdvances(f, text, count, adv);
    int64_t w = 0;
    for (int a : adv) w += a;
    return w;
}

// Draws glyphs with the cell's top-left at (x, y) in surface coordinates; `step` overrides advances.
void drawRun(Canvas& c, FontInstance& f, int64_t x, int64_t y, const char16_t* text, int count, const INT* step,
             uint32_t raw) {
    const TEXTMETRICW& tm = f.metrics();
    // Glyphs hang from the baseline, not from the cell's top: with y = 100 and an ascent of 12 the
    // baseline is 112, and a glyph whose top is 9 starts at row 103.
    const int64_t baseline = y + tm.tmAscent;
    int64_t pen = x;
    const int64_t startX = x;
    for (int i = 0; i < count; ++i) {
        char32_t cp = text[i];
        int units = 1;
        if (isHigh(text[i]) && i + 1 < count && isLow(text[i + 1])) {
            cp = 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            units = 2;
        }
        const Glyph& g = f.glyph(cp);
        const int64_t gx = pen + g.left, gy = baseline - g.top;
        // Compared in 64 bits before anything is narrowed: only a glyph overlapping the clip box
        // gets further, so the casts to int below see values near that box.
        if (g.width > 0 && gx < c.clipBox.right && gx + g.width > c.clipBox.left && gy < c.clipBox.bottom &&
            gy + g.height > c.clipBox.top) {
            for (int row = 0; row < g.height; ++row) {
                // The ink holds one byte per pixel, g.width bytes to a row; zero leaves the
                // destination pixel alone, so the background has to be filled beforehand.
                const uint8_t* ink = g.ink.data() + static_cast<size_t>(row) * g.width;
                const int py = static_cast<int>(gy + row);
                if (py < c.clipBox.top || py >= c.clipBox.bottom) continue;
                for (int col = 0; col < g.width; ++col)
                    if (ink[col]) {
                        const int64_t px = gx + col;
                        if (px >= c.clipBox.left && px < c.clipBox.right) plot(c, static_cast<int>(px), py, raw);
                    }
            }
        }
        int64_t advance = g.advance;
        // The caller's steps count UTF-16 units, not glyphs, so a surrogate pair moves the pen by
        // the sum of its two entries.
        if (step) {
            advance = step[i];
            if (units == 2) advance += step[i + 1];
        }
        pen += advance;
        i += units - 1;
        // Caller-supplied steps may be negative and bring the pen back into view, so the early
        // exit applies to the font's own advances only.
        if (pen > int64_t{c.clipBox.right} + 4096 && !step) break;  // nothing further can be visible
    }
    // The lines run from the start to the final pen position, so they also cover the gaps that
    // `step` opens. Clamping to int first and adding 1 in 64 bits keeps the bottom edge from
    // overflowing.
    const int lineY0 = static_cast<int>(std::clamp<int64_t>(baseline + 1, INT_MIN, INT_MAX));
    if (tm.tmUnderlined)
        fillRop(c, RECT{clampLong(startX), lineY0, clampLong(pen), clampLong(int64_t{lineY0} + 1)}, 0xF0, raw);
    if (tm.tmStruckOut) {
        const int64_t sy = baseline - tm.tmAscent / 3;
        fillRop(c, RECT{clampLong(startX), clampLong(sy), clampLong(pen), clampLong(sy + 1)}, 0xF0, raw);
    }
}

// The background colour is converted to the canvas's raw pixel format here, as callers do for the
// text colour.
void fillBk(Canvas& c, const RECT& r) { fillRop(c, r, 0xF0, c.raw(c.dc.st.bkColor)); }

}  // namespace

}  // namespace ce::gdi

using namespace ce::gdi;

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
    DcObject* dc = findDc(hdc);
    if (!dc || !tm) return FALSE;
    *tm = fontInstance(currentFont(*dc)).metrics();
    return TRUE;
}

// Measures the whole text and, on the way, how much of it fits in `maxExtent`. `dx` receives
// running totals, not single advances, and needs room for `count` entries. With advances 6, 6, 6
// and a maxExtent of 13, dx is 6, 12, 18, fit is 2 and the width in `size` is still 18.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
    DcObject* dc = findDc(hdc);
    if (!dc || count < 0 || (!text && count > 0)) return FALSE;
    FontInstance& f = fontInstance(currentFont(*dc));
    std::vector<int> adv;
    unitAdvances(f, text, count, adv);
    int64_t total = 0;
    int fitCount = 0;
    bool fitting = true;
    for (int i = 0; i < count; ++i) {
        total += adv[static_cast<size_t>(i)];
        // Once a unit goes over, fitting stays off, so the count describes an unbroken prefix. A
        // surrogate pair is not split by it: the second half adds 0 and fits whenever the first
        // does.
        if (fitting && total <= maxExtent)
            fitCount = i + 1;
        else
            fitting = false;
        if (dx) dx[i] = clampLong(total);
    }
    if (fit) *fit = fitCount;
    if (size) *size = SIZE{clampLong(total), f.metrics().tmHeight};
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
    // The limit of 0 has no effect here, because `fit` is null and the size does not depend on it.
    return GetTextExtentExPointW(hdc, text, count, 0, nullptr, nullptr, size);
}

// Works in this order: opaque rectangle, clipping, text background, glyphs. Each step paints over
// the one before, so the glyphs must come last.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
    if (count > 0 && !text) return FALSE;
    // The count is narrowed to int below; a larger value would turn negative.
    if (count > 0x7FFFFFFF) return FALSE;
    auto canvas = canvasFor(hdc);
    // A DC that exists but yields no canvas counts as success; only an unknown DC fails.
    if (!canvas) return findDc(hdc) != nullptr;
    Canvas& c = *canvas;
    FontInstance& f = fontInstance(currentFont(c.dc));
    const int n = static_cast<int>(count);
    RECT clipRect{0, 0, 0, 0};
    // The rectangle arrives in DC coordinates, possibly with its edges swapped; it is put in order
    // and moved to surface coordinates before use.
    if (rect) clipRect = offsetRect(normalized(*rect), c.org.x, c.org.y);
    if (rect && (options & ETO_OPAQUE)) fillBk(c, clipRect);
    if (rect && (options & ETO_CLIPPED)) {
        // The list and its bounding box must change together, since drawRun rejects glyphs and
        // pixels by `clipBox`.
        c.clip = intersectList(c.clip, clipRect);
        c.clipBox = boundsOf(c.clip);
    }
    // Tested after the rectangle is filled, so a call without text still works as a plain
    // rectangle fill.
    if (n == 0) return TRUE;
    const int64_t sx = int64_t{x} + c.org.x, sy = int64_t{y} + c.org.y;
    int64_t width = 0;
    if (dx) {
        // The background must cover the same span the pen will travel, so the caller's spacing
        // replaces the font's advances here as it does in drawRun.
        for (int i = 0; i < n; ++i) width += dx[i];
    } else {
        width = textWidth(f, text, n);
    }
    if (c.dc.st.bkMode == OPAQUE)
        fillBk(c, RECT{clampLong(sx), clampLong(sy), clampLong(sx + width), clampLong(sy + f.metrics().tmHeight)});
    drawRun(c, f, sx, sy, text, n, dx, c.raw(c.dc.st.textColor));
    return TRUE;
}

namespace {

// One output line as it will be drawn. `width` belongs to the current `text`, so code that changes
// the text must measure it again.
struct Line {
    std::u16string text;
    int underline = -1;  // index of the character the prefix marks
    int64_t width = 0;
};

// Removes '&' prefixes: "&&" stays a single '&', "&x" marks x for underlining.
std::u16string stripPrefix(const std::u16string& s, int& underline) {
    // "&File &x" becomes "File x" with underline 5: indices refer to the stripped text, and the
    // last mark wins. "a&&b" becomes "a&b" with no mark.
    std::u16string out;
    underline = -1;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != u'&') underline = static_cast<int>(out.size());
        } else if (s[i] == u'&') {
            // An '&' at the very end has nothing to mark and is dropped.
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

std::u16string expandTabs(const std::u16string& s, FontInstance& f) {
    // Tab stops every eight average characters, measured from the line start.
    const int64_t stop = std::max<int64_t>(1, 8 * int64_t{f.metrics().tmAveCharWidth});
    std::u16string out;
    int64_t x = 0;
    // At least 1, or a font with a zero-width space would never reach the next stop.
    const int64_t space = std::max(1, f.advance(U' '));
    for (char16_t ch : s) {
        if (ch != u'\t') {
            out.push_back(ch);
            x += f.advance(ch);
            continue;
        }
        // A position already on a stop moves to the following one: with stops every 40, x = 12
        // goes to 40 and x = 40 goes to 80.
        const int64_t next = (x / stop + 1) * stop;
        // Whole spaces may overshoot the stop: from 12 with a space of 6, five are added and x
        // ends at 42. A tab yields at least one space, and the size limit bounds the padding.
        do {
            out.push_back(u' ');
            x += space;
        } while (x < next && out.size() < 65536);
    }
    return out;
}

// Breaks one paragraph into lines no wider than `maxWidth`, between words.
void wrapParagraph(const std::u16string& para, FontInstance& f, int64_t maxWidth, std::vector<std::u16string>& out) {
    // With characters 5 wide and a maxWidth of 30, "ab cd ef" stops at 'e' (35), goes back to the
    // space before it and gives "ab cd" and "ef".
    size_t start = 0;
    while (start < para.size()) {
        int64_t w = 0;
        size_t i = start, lastBreak = std::u16string::npos;
        while (i < para.size()) {
            const int64_t a = f.advance(para[i]);
            // The first character is taken even when it alone is too wide, so each pass moves
            // forward.
            if (w + a > maxWidth && i > start) break;
            if (para[i] == u' ') lastBreak = i;
            w += a;
            ++i;
        }
        // The rest fits and is kept as it is, trailing spaces included.
        if (i >= para.size()) {
            out.push_back(para.substr(start));
            break;
        }
        size_t end = i;
        if (para[i] == u' ') {
            // A break at `start` itself is refused, since it would leave `end` equal to `start`
            // and produce a line with nothing consumed.
            end = i;
        } else if (lastBreak != std::u16string::npos && lastBreak > start) {
            end = lastBreak;
        } else {
            // A word longer than the line: it runs on to the next space.
            while (end < para.size() && para[end] != u' ') ++end;
        }
        // Spaces around a break belong to neither line: those before it are trimmed here, those
        // after it are skipped below.
        size_t trimmed = end;
        while (trimmed > start && para[trimmed - 1] == u' ') --trimmed;
        out.push_back(para.substr(start, trimmed - start));
        start = end;
        while (start < para.size() && para[start] == u' ') ++start;
    }
    // An empty paragraph still gives one empty line, so blank lines keep their height.
    if (para.empty()) out.emplace_back();
}

// Cuts characters from the end until the rest and the dots fit. With characters 6 wide, dots 3
// wide and a limit of 40, ten characters become five plus "...", 39 wide. If not even the dots
// fit, they stand alone and exceed the limit.
void addEllipsis(Line& line, FontInstance& f, int64_t maxWidth) {
    if (line.width <= maxWidth) return;
    const std::u16string dots = u"...";
    const int64_t dotsWidth = textWidth(f, dots.data(), 3);
    std::u16string t = line.text;
    while (!t.empty() && textWidth(f, t.data(), static_cast<int>(t.size())) + dotsWidth > maxWidth) t.pop_back();
    line.text = t + dots;
    line.width = textWidth(f, line.text.data(), static_cast<int>(line.text.size()));
    // The marked character was cut off, so its underline must not land on a dot.
    if (line.underline >= static_cast<int>(t.size())) line.underline = -1;
}

}  // namespace

// Lays the text out completely (paragraphs, tabs, wrapping, prefixes, ellipsis) before drawing, so
// DT_CALCRECT measures exactly the lines that would be drawn. Returns a height in DC units, or 0
// when the DC, text or rectangle is missing.
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    DcObject* dc = findDc(hdc);
    if (!dc || !text || !rect) return 0;
    if (count < 0) {
        count = 0;
        while (count < 0x7FFFFFFF && text[count]) ++count;
    }
    FontInstance& f = fontInstance(currentFont(*dc));
    const TEXTMETRICW& tm = f.metrics();
    const int64_t lineHeight = tm.tmHeight;
    const int64_t boxWidth = int64_t{rect->right} - rect->left;

    // Split into paragraphs at CR, LF or CR LF (one break), unless the text is one line.
    std::vector<std::u16string> paragraphs;
    std::u16string cur;
    const bool single = format & DT_SINGLELINE;
    for (int i = 0; i < count; ++i) {
        const char16_t ch = text[i];
        if (ch == u'\r' || ch == u'\n') {
            // In single-line mode breaks vanish without a space in their place: "a", LF, "b" is
            // drawn as "ab".
            if (single) continue;
            paragraphs.push_back(cur);
            cur.clear();
            if (ch == u'\r' && i + 1 < count && text[i + 1] == u'\n') ++i;
            continue;
        }
        cur.push_back(ch);
    }
    // Pushed even when empty, so there is at least one paragraph, and text ending in a break gets
    // a last blank line.
    paragraphs.push_back(cur);

    std::vector<Line> lines;
    for (std::u16string& p : paragraphs) {
        if (format & DT_EXPANDTABS) p = expandTabs(p, f);
        std::vector<std::u16string> pieces;
        if ((format & DT_WORDBREAK) && !single)
            wrapParagraph(p, f, std::max<int64_t>(boxWidth, 0), pieces);
        else
            pieces.push_back(p);
        for (std::u16string& piece : pieces) {
            Line line;
            line.text = (format & DT_NOPREFIX) ? piece : stripPrefix(piece, line.underline);
            line.width = textWidth(f, line.text.data(), static_cast<int>(line.text.size()));
            if (format & DT_END_ELLIPSIS) addEllipsis(line, f, std::max<int64_t>(boxWidth, 0));
            lines.push_back(std::move(line));
        }
    }

    const int64_t totalHeight = lineHeight * static_cast<int64_t>(lines.size());
    int64_t maxWidth = 0;
    for (const Line& l : lines) maxWidth = std::max(maxWidth, l.width);

    if (format & DT_CALCRECT) {
        // Left and top stay as given and only right and bottom are written; nothing is drawn.
        rect->right = clampLong(int64_t{rect->left} + maxWidth);
        rect->bottom = clampLong(int64_t{rect->top} + totalHeight);
        return clampLong(totalHeight);
    }

    // Vertical placement applies to single lines only. For a rectangle from 10 to 50 and a line
    // height of 16, centring gives 22 and the bottom gives 34.
    int64_t top = rect->top;
    if (single && (format & DT_VCENTER))
        top = rect->top + (int64_t{rect->bottom} - rect->top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = int64_t{rect->bottom} - lineHeight;

    auto canvas = canvasFor(hdc);
    if (canvas) {
        Canvas& c = *canvas;
        if (!(format & DT_NOCLIP)) {
            // An inverted rectangle is empty: nothing shows (text typed right of the canvas edge, say).
            c.clip = intersectList(c.clip, offsetRect(*rect, c.org.x, c.org.y));
            c.clipBox = boundsOf(c.clip);
        }
        const uint32_t textRaw = c.raw(dc->st.textColor);
        int64_t y = top;
        for (const Line& l : lines) {
            // Lines go downwards, so the first one below the clip box ends the work.
            if (y + c.org.y >= c.clipBox.bottom && !(format & DT_NOCLIP)) break;
            // A line wider than the box gets a start left of the rectangle: centring spills over
            // both sides, right alignment over the left one.
            int64_t x = rect->left;
            if (format & DT_CENTER)
                x = rect->left + (boxWidth - l.width) / 2;
            else if (format & DT_RIGHT)
                x = int64_t{rect->right} - l.width;
            const int64_t sx = x + c.org.x, sy = y + c.org.y;
            if (dc->st.bkMode == OPAQUE)
                fillBk(c, RECT{clampLong(sx), clampLong(sy), clampLong(sx + l.width), clampLong(sy + lineHeight)});
            drawRun(c, f, sx, sy, l.text.data(), static_cast<int>(l.text.size()), nullptr, textRaw);
            if (l.underline >= 0 && l.underline < static_cast<int>(l.text.size())) {
                // The mark starts after the width of the characters before it and is as wide as
                // the marked one, on the row just below the baseline.
                const int64_t ux = sx + textWidth(f, l.text.data(), l.underline);
                const int64_t uw = f.advance(l.text[static_cast<size_t>(l.underline)]);
                const int64_t uy = sy + tm.tmAscent + 1;
                fillRop(c, RECT{clampLong(ux), clampLong(uy), clampLong(ux + uw), clampLong(uy + 1)}, 0xF0, textRaw);
            }
            y += lineHeight;
        }
    }
    // Measured from the rectangle's top to the text's bottom: in the example of 10 to 50, a
    // centred line returns 22 - 10 + 16 = 28.
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) return clampLong(top - rect->top + totalHeight);
    return clampLong(totalHeight);
}
