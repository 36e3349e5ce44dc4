/*
 * Gathers JSON members in one growing string: the public methods write the name through addName
 * and then append the value. The first member starts with a comma too, so the text belongs after
 * an earlier member of an object.
 */
#include "common/control_description.h"

#include "common/json_text.h"
#include "common/utf.h"

namespace ce {

void ControlDescription::addName(std::string_view name) {
    json_ += ",\"";
    // Names go in unescaped, so they must hold no quotes, backslashes or control characters.
    json_ += name;
    json_ += "\":";
}

void ControlDescription::addNumber(std::string_view name, long long value) {
    addName(name);
    json_ += std::to_string(value);
}

void ControlDescription::addBool(std::string_view name, bool value) {
    addName(name);
    json_ += value ? "true" : "false";
}

void ControlDescription::addString(std::string_view name, std::string_view utf8) {
    addName(name);
    json_ += jsonQuoted(utf8);
}

void ControlDescription::addTexts(std::string_view name, const std::vector<std::u16string_view>& texts) {
    addName(name);
    json_ += '[';
    for (size_t i = 0; i < texts.size() && i < kMaxItems; ++i) {
        if (i) json_ += ',';
        json_ += jsonQuoted(toUtf8(texts[i]));
    }
    json_ += ']';
}

}  // namespace ce
