/*
 * Turns bytes and values into text for reports: quoted pieces of the file, numbers, colours,
 * wrapped console lines and JSON strings. Both the console form and the JSON form step through
 * their input with CharLength, so a damaged character is handled one byte at a time and can't
 * swallow the bytes after it. Widths are counted in characters, not bytes, wherever text is cut,
 * padded or wrapped. The functions share no state and can be called in any order.
 */
#include "check/text_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/letter_case.h"

namespace check {

std::size_t CharLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    // Only the second byte's range depends on the lead byte. After E0 and F0 it starts higher,
    // which refuses overlong forms; after ED it ends at 9F, which refuses surrogates; after F4 it
    // ends at 8F, which keeps the character within U+10FFFF. The caller must pass an index inside
    // text.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test must come first: it keeps byte(at + 1) from reading past the end when a
    // character is cut off.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

std::string Shown(std::string_view text, std::size_t maxColumns) {
    std::string shown;
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::string piece;
        const unsigned char c = static_cast<unsigned char>(text[at]);
        std::size_t length = CharLength(text, at);
        if (c == '\t') {
            piece = "\\t";
        } else if (length == 0 || c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            piece = hex;
            length = 1;
        } else {
            piece.assign(text.substr(at, length));
        }
        // The width is that of the piece as shown, so a Ctrl-Z byte counts as the four columns of
        // \x1A. A piece that doesn't fit is left out whole, and the dots come on top of
        // maxColumns.
        const std::size_t pieceColumns = Columns(piece);
        if (columns + pieceColumns > maxColumns) {
            return shown + "...";
        }
        shown += piece;
        columns += pieceColumns;
        at += length;
    }
    return shown;
}

std::string Ticked(std::string_view text, std::size_t maxColumns) {
    std::string ticked = "`";
    ticked += Shown(text, maxColumns);
    ticked += '`';
    return ticked;
}

std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text) {
        columns += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    }
    return columns;
}

std::string FloatText(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // The shortest text that reads back as the same float, in the C locale's form.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    return std::string(buffer, result.ptr);
}

std::string ColorText(D3DCOLOR color) {
    // Alpha is in the top byte: 0xFF23B923 gives "255,35,185,35".
    const auto component = [&](int shift) { return std::to_string((color >> shift) & 0xFFu); };
    return component(24) + "," + component(16) + "," + component(8) + "," + component(0);
}

std::string NumberText(lumora::SettingType type, double value) {
    if (type == lumora::SettingType::Float) {
        return FloatText(value);
    }
    return std::to_string(static_cast<long long>(value));
}

bool EndsInOtherBlank(std::string_view key, std::size_t& blankStart) {
    std::size_t end = key.size();
    for (;;) {
        // A plain space is stripped too, so a run that mixes spaces with other blanks is taken as
        // one. For "Size\t" followed by a no-break space, end goes from 7 to 5 to 4. Without
        // trailing blanks, blankStart is the key's length.
        if (end > 0 && (key[end - 1] == '\t' || key[end - 1] == '\v' || key[end - 1] == '\f' ||
                        key[end - 1] == ' ')) {
            --end;
        } else if (end > 1 && key.substr(end - 2, 2) == "\xC2\xA0") {  // no-break space
            end -= 2;
        } else {
            break;
        }
    }
    blankStart = end;
    return end < key.size();
}

std::string Padded(std::string text, std::size_t columns) {
    const std::size_t have = Columns(text);
    if (have < columns) {
        text.append(columns - have, ' ');
    }
    return text;
}

std::string Wrapped(const std::string& text, const std::string& indent) {
    std::string out;
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
        return text + "\n";
    }
    std::string line = text.substr(0, start);
    const std::size_t lead = start;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(start, end - start);
        const bool first = line.size() == lead;
        // With 95 columns on the line, a word of 4 still fits (95 + 1 + 4 = 100) and a word of 5
        // starts a new line. A word wider than the console stays in one piece. Two spaces in a row
        // give an empty word, which keeps the second space.
        if (!first && Columns(line) + 1 + Columns(word) > kConsoleColumns &&
            Columns(line) > Columns(indent)) {
            out += line + "\n";
            line = indent + word;
        } else {
            line += (first ? "" : " ") + word;
        }
        start = end + 1;
    }
    return out + line + "\n";
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c >= 0x80) {
            const std::size_t length = CharLength(text, at);
            // A bad byte becomes one U+FFFD and the scan moves on by one byte; a good character is
            // copied whole and skips the step below.
            if (length == 0) {
                out += "\\ufffd";
            } else {
                out.append(text.substr(at, length));
                at += length;
                continue;
            }
        } else {
            out += static_cast<char>(c);
        }
        ++at;
    }
    return out + "\"";
}

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string LowerWithoutBlanks(std::string_view text) {
    std::string folded;
    for (const char c : text) {
        if (c != ' ' && c != '\t') {
            folded += tools::Lower(c);
        }
    }
    return folded;
}

}  // namespace check
