/*
 * Makes text fit for one-line messages: PrintableText escapes control characters byte by byte, and
 * ShownValue cuts a long value by UTF-8 characters. Neither calls the other, so a cut value keeps
 * its control characters.
 */
#include "study/printable_text.h"

#include <cstdio>

std::string PrintableText(const std::string& text)
{
    std::string printable;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        char escape[8];
        if (c == '\n') {
            printable += "\\n";
        } else if (c == '\t') {
            printable += "\\t";
        } else if (c == '\r') {
            printable += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            printable += escape;
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // The C1 controls in UTF-8.
            std::snprintf(escape, sizeof escape, "\\u%04X", next);
            printable += escape;
            ++i;
        } else {
            printable += static_cast<char>(c);
        }
    }
    return printable;
}

std::string ShownValue(const std::string& text)
{
    // The cut falls where character 81 starts, so no multi-byte character is split; exactly 80
    // come back unchanged.
    constexpr std::size_t kShownCharacters = 80;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character starts at every byte but a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > kShownCharacters)
            return text.substr(0, i) + "…";
    }
    return text;
}
