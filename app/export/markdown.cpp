// The pages as Markdown: number and title, note, alarm, sound and picture.
#include <string_view>

#include "export/outputs.h"
#include "export/text.h"

namespace zorpa_export {

namespace {

// Typed text stays text: characters Markdown would read as markup are escaped.
std::string escaped(std::string_view text) {
    // Works byte by byte, which is right for UTF-8: the escaped characters are ASCII and never
    // occur inside a longer sequence. The backslash is in the set too, so a typed "\*" comes out
    // as "\\\*" and reads as typed.
    std::string out;
    for (char c : text) {
        if (std::string_view("\\`*_[]<>#!|~").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// The note's lines ("\r\n" in the edit) as hard line breaks; empty lines separate paragraphs.
std::string noteParagraphs(const std::string& note) {
    std::string out, line;
    // Ends the collected line. The "\r" and typed trailing spaces go first, so that a line of
    // blanks counts as empty and the two spaces of a hard break are the only ones. "a\r\n\r\nb"
    // becomes "a  \n\nb": a hard break, a blank line, then the second paragraph.
    auto flush = [&](bool last) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        out += escaped(line);
        if (!last) out += line.empty() ? "\n" : "  \n";
        line.clear();
    };
    for (char c : note) {
        if (c == '\n') flush(false);
        else line.push_back(c);
    }
    // The text after the last line break is still waiting in `line`; as the last line it gets no
    // break of its own.
    flush(true);
    return out;
}

}  // namespace

std::string markdownOf(const Export& e, const std::filesystem::path& markdownDir) {
    std::string out = "# Zorpa! pages\n";
    const int count = static_cast<int>(e.file.pages.size());
    for (const Page& p : e.file.pages) {
        const std::string number = std::to_string(p.number);
        // An unreadable page keeps its heading, so the numbering has no gaps.
        if (!p.readable) {
            out += "\n## " + number + ". (page can't be read)\n\nThe page could not be read: " + p.why + ".\n";
            continue;
        }
        const PageRecord& r = p.record;
        const std::string title = utf8(r.title);
        out += "\n## " + number + ".";
        if (!title.empty()) out.append(" ").append(escaped(title));
        out += "\n\n";
        if (e.pictureDir) {
            // Must use the same arguments as writePictures, or the link would miss the file. The
            // link is relative to the Markdown's own folder and uses forward slashes; the angle
            // brackets allow spaces in it.
            const auto file = *e.pictureDir / pictureFileName(p.number, count, title);
            out += "![Page " + number + "](<" + file.lexically_proximate(markdownDir).generic_string() + ">)\n\n";
        }
        const std::string note = utf8(r.noteText);
        if (!note.empty()) out += noteParagraphs(note) + "\n\n";
        // Without a valid moment the line says "none", and the armed flag is not looked at.
        const auto moment = momentOf(r.alarmTime);
        out += "- Alarm: ";
        if (moment) out += isoLocal(*moment) + ((r.flags & PAGE_ALARM_ARMED) ? ", armed" : ", not armed");
        else out += "none";
        out += "\n- Sound: " + escaped(utf8(r.soundPath)) + "\n";
    }
    return out;
}

}  // namespace zorpa_export
