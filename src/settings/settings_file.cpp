#include "settings/settings_file.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <exception>
#include <limits>

#include "base/fixed_text.h"
#include "platform/os.h"

namespace lumora {
namespace {

constexpr std::string_view kLineBlanks = " \t";
constexpr std::string_view kLineEndBlanks = " \t\r";
// What strtol and friends skip before a number.
constexpr std::string_view kNumberBlanks = " \t\n\v\f\r";

}  // namespace

std::string_view TrimLeft(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view TrimRight(std::string_view text, std::string_view blanks) {
    const std::size_t last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

namespace {

// --- Line sources -----------------------------------------------------------

bool NextTextLine(void* state, std::string& line) {
    std::string_view& rest = static_cast<IniTextLines*>(state)->rest;
    if (rest.empty()) {
        return false;
    }
    const std::size_t end = rest.find('\n');
    line.assign(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return true;
}

// Reads the file in blocks and cuts lines out of them, so a line may be as
// long as memory allows and may hold any byte, zero included.
struct FileLines {
    TextFile* file = nullptr;
    std::size_t at = 0;
    std::size_t size = 0;
    char block[4096];
};

bool NextFileLine(void* state, std::string& line) {
    FileLines& lines = *static_cast<FileLines*>(state);
    line.clear();
    bool any = false;
    for (;;) {
        if (lines.at == lines.size) {
            lines.size = ReadTextFile(lines.file, lines.block, sizeof lines.block);
            lines.at = 0;
            if (lines.size == 0) {
                return any;
            }
        }
        any = true;
        const char* from = lines.block + lines.at;
        const std::size_t left = lines.size - lines.at;
        const void* feed = std::memchr(from, '\n', left);
        if (feed != nullptr) {
            const std::size_t length =
                static_cast<std::size_t>(static_cast<const char*>(feed) - from);
            line.append(from, length);
            lines.at += length + 1;
            return true;
        }
        line.append(from, left);
        lines.at = lines.size;
    }
}

// A settings file is never worth stopping the host for: a line too long for
// memory just means the key can't be read.
std::optional<std::string> FindIniValueSafely(IniLineSource lines, std::string_view section,
                                              std::string_view key) {
    try {
        return FindIniValue(lines, section, key);
    } catch (const std::exception&) {  // bad_alloc, length_error
        return std::nullopt;
    }
}

std::optional<std::string> LookupInText(std::string_view text, std::string_view section,
                                        std::string_view key) {
    IniTextLines lines{text};
    return FindIniValueSafely(IniTextLineSource(lines), section, key);
}

std::optional<std::string> LookupInFile(std::string_view path, std::string_view section,
                                        std::string_view key) {
    FileLines lines;
    lines.file = OpenTextFile(std::string(path));
    if (lines.file == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> value =
        FindIniValueSafely(IniLineSource{&NextFileLine, &lines}, section, key);
    CloseTextFile(lines.file);
    return value;
}

// --- Conversions ------------------------------------------------------------

// Reads an optionally signed run of decimal digits at text[pos], after blanks,
// as strtol would. Values that don't fit 32 bits are unreadable.
std::optional<std::int32_t> ReadDecimal(std::string_view text, std::size_t& pos) {
    std::size_t at = pos;
    while (at < text.size() && kNumberBlanks.find(text[at]) != std::string_view::npos) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t digitsStart = at;
    std::int64_t magnitude = 0;
    bool overflow = false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (!overflow) {
            magnitude = magnitude * 10 + (text[at] - '0');
            overflow = magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
        }
        ++at;
    }
    if (at == digitsStart || overflow) {
        return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    pos = at;
    return static_cast<std::int32_t>(value);
}

// Fixed notation with six decimals, as a user would see it in the file.
std::string FloatToText(float value) {
    char buffer[64];
    char* const end = WriteFixed(buffer, buffer + sizeof buffer, value, 6);
    return end == nullptr ? std::string() : std::string(buffer, end);
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of a hex float's body after its "0x", as C reads it: hex
// digits, a '.', hex digits, then a 'p' with one optional sign and decimal
// digits, or else nothing of the 'p'. The standard library's hex reading
// takes "p+-3" as an exponent too, so it is only handed this much.
std::size_t HexFloatBodyLength(std::string_view body) {
    std::size_t at = 0;
    while (at < body.size() && IsHexDigit(body[at])) ++at;
    if (at < body.size() && body[at] == '.') {
        ++at;
        while (at < body.size() && IsHexDigit(body[at])) ++at;
    }
    if (at < body.size() && (body[at] == 'p' || body[at] == 'P')) {
        std::size_t exponent = at + 1;
        if (exponent < body.size() && (body[exponent] == '+' || body[exponent] == '-')) {
            ++exponent;
        }
        const std::size_t digits = exponent;
        while (exponent < body.size() && IsDigit(body[exponent])) ++exponent;
        if (exponent > digits) {
            return exponent;
        }
    }
    return at;
}

void StoreEnd(std::size_t* end, std::size_t value) {
    if (end != nullptr) {
        *end = value;
    }
}

}  // namespace

std::string_view TrimIniLine(std::string_view line) {
    return TrimRight(TrimLeft(line, kLineBlanks), kLineEndBlanks);
}

IniLine ClassifyIniLine(std::string_view line) {
    const std::string_view text = TrimIniLine(line);
    IniLine parsed;
    if (text.empty()) {
        parsed.kind = IniLineKind::Blank;
    } else if (text.front() == ';' || text.front() == '#') {
        parsed.kind = IniLineKind::Comment;
    } else if (text.front() == '[') {
        // Nothing inside the brackets is trimmed and anything after ']' is
        // ignored; an unclosed header names its section by the rest of the line.
        const std::size_t close = text.find(']', 1);
        parsed.kind = IniLineKind::Header;
        parsed.closed = close != std::string_view::npos;
        parsed.name = text.substr(1, parsed.closed ? close - 1 : std::string_view::npos);
    } else if (const std::size_t equals = text.find('='); equals != std::string_view::npos) {
        // Only spaces separate the key from '=' and the value from it: a tab
        // stays part of the key or the value.
        parsed.kind = IniLineKind::Entry;
        parsed.name = TrimRight(text.substr(0, equals), " ");
        parsed.value = TrimLeft(text.substr(equals + 1), " ");
    } else {
        parsed.kind = IniLineKind::Other;
    }
    return parsed;
}

std::optional<std::string> FindIniValue(IniLineSource lines, std::string_view section,
                                        std::string_view key) {
    std::string line;
    std::string currentSection;
    while (lines.next(lines.state, line)) {
        const IniLine parsed = ClassifyIniLine(line);
        if (parsed.kind == IniLineKind::Header) {
            currentSection.assign(parsed.name);
        } else if (parsed.kind == IniLineKind::Entry && currentSection == section &&
                   parsed.name == key) {
            return std::string(parsed.value);
        }
    }
    return std::nullopt;
}

IniLineSource IniTextLineSource(IniTextLines& lines) {
    return IniLineSource{&NextTextLine, &lines};
}

IniSource IniTextSource(std::string_view text) { return IniSource{&LookupInText, text}; }

IniSource IniFileSource(std::string_view path) { return IniSource{&LookupInFile, path}; }

std::optional<std::int32_t> ParseIniInt(std::string_view text, std::size_t* end) {
    std::size_t pos = 0;
    const std::optional<std::int32_t> value = ReadDecimal(text, pos);
    StoreEnd(end, pos);
    return value;
}

std::optional<float> ParseIniFloat(std::string_view text, std::size_t* end) {
    // from_chars doesn't depend on the C locale, so the decimal point is always
    // '.' whatever the host process set. Blanks and a sign are ours to take.
    StoreEnd(end, 0);
    const char* const start = text.data();
    text = TrimLeft(text, kNumberBlanks);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    float value = 0.0f;
    std::from_chars_result result{};
    // After "0x" only a hex digit or '.' goes on: from_chars would also take a
    // '-', "inf" or "nan" there, none of which is part of a hex float.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
                     (IsHexDigit(text[2]) || text[2] == '.');
    if (hex) {
        const std::string_view body = text.substr(2);
        result = std::from_chars(body.data(), body.data() + HexFloatBodyLength(body), value,
                                 std::chars_format::hex);
    }
    if (!hex || result.ec == std::errc::invalid_argument) {
        // "0x" without hex digits reads as the 0 before the x.
        result = std::from_chars(text.data(), text.data() + text.size(), value);
    }
    if (result.ec != std::errc{}) {
        return std::nullopt;
    }
    StoreEnd(end, static_cast<std::size_t>(result.ptr - start));
    return negative ? -value : value;
}

// "A,R,G,B" with nothing between a number and its comma. Reads the first four
// numbers and ignores what follows them.
std::optional<D3DCOLOR> ParseIniColor(std::string_view text, std::size_t* end) {
    StoreEnd(end, 0);
    std::uint32_t packed = 0;
    std::size_t pos = 0;
    for (int component = 0; component < 4; ++component) {
        if (component > 0) {
            if (pos >= text.size() || text[pos] != ',') {
                return std::nullopt;
            }
            ++pos;
        }
        const std::optional<std::int32_t> value = ReadDecimal(text, pos);
        if (!value) {
            return std::nullopt;
        }
        // Each component gives its low 8 bits: 256 is 0, -1 is 255.
        packed = (packed << 8) | (static_cast<std::uint32_t>(*value) & 0xFFu);
    }
    StoreEnd(end, pos);
    return static_cast<D3DCOLOR>(packed);
}

namespace {

// Notes what a conversion made of the text, when asked.
void NoteConversion(IniReadDetails* details, bool converted, std::size_t textRead) {
    if (details != nullptr) {
        details->converted = converted;
        details->textRead = textRead;
    }
}

}  // namespace

std::string ReadIniString(const IniSource& source, std::string_view section, std::string_view key,
                          const std::string& defaultValue, IniReadDetails* details) {
    std::optional<std::string> value = source.lookup(source.origin, section, key);
    if (details != nullptr) {
        details->present = value.has_value();
        details->text = value.value_or(std::string());
    }
    return value ? std::move(*value) : defaultValue;
}

std::int32_t ReadIniInt(const IniSource& source, std::string_view section, std::string_view key,
                        std::int32_t defaultValue, IniReadDetails* details) {
    const std::string text =
        ReadIniString(source, section, key, std::to_string(defaultValue), details);
    std::size_t end = 0;
    const std::optional<std::int32_t> value = ParseIniInt(text, &end);
    NoteConversion(details, value.has_value(), end);
    return value.value_or(defaultValue);
}

float ReadIniFloat(const IniSource& source, std::string_view section, std::string_view key,
                   float defaultValue, IniReadDetails* details) {
    const std::string text =
        ReadIniString(source, section, key, FloatToText(defaultValue), details);
    std::size_t end = 0;
    const std::optional<float> value = ParseIniFloat(text, &end);
    NoteConversion(details, value.has_value(), end);
    return value.value_or(defaultValue);
}

bool ReadIniBool(const IniSource& source, std::string_view section, std::string_view key,
                 bool defaultValue, IniReadDetails* details) {
    return ReadIniInt(source, section, key, defaultValue ? 1 : 0, details) != 0;
}

D3DCOLOR ReadIniColor(const IniSource& source, std::string_view section, std::string_view key,
                      D3DCOLOR fallback, IniReadDetails* details) {
    const std::string text = ReadIniString(source, section, key, std::string(), details);
    std::size_t end = 0;
    const std::optional<D3DCOLOR> value = text.empty() ? std::nullopt : ParseIniColor(text, &end);
    NoteConversion(details, value.has_value(), end);
    return value.value_or(fallback);
}

void WriteDefaultSettingsFile(const std::string& path) {
    // Not written: the compiled-in defaults stay in force.
    WriteTextFile(path, DefaultSettingsText);
}

const std::string_view DefaultSettingsText = R"ini(; Lumora v21
; Kolory: A,R,G,B  (0-255 kazdy)

[HealthBar]
Enabled             = 1
BarWidth            = 60
BarHeight           = 7
Border              = 2
BarGap              = 3
OffsetX             = 0
OffsetY             = 16
HeadZ               = 1.15
MaxDist             = 50
FadeStart           = 35
BlinkThreshold      = 25
BlinkPeriodMs       = 400
ColorBorder         = 255,0,0,0
ColorBackground     = 180,20,20,20
ColorHpHigh         = 255,35,185,35
ColorHpMed          = 255,220,185,0
ColorHpLow          = 255,200,25,10
ColorOverheal       = 255,255,255,255
ColorArmor          = 255,200,220,255

[DamagePopup]
Enabled             = 1
FontName            = Arial Black
FontSize            = 18
Bold                = 1
Color               = 255,255,50,50
OutlineColor        = 220,0,0,0
; 0=none 1=thin 2=normal 3=thick 4=very thick
OutlineSize         = 2
FloatSpeed          = 0.35
; Czas zycia popupu w sekundach
Duration            = 1.2
OffsetY             = 0
DistanceScale       = 1
; 0=UP 1=UP_WOBBLE 2=ARC_LEFT 3=ARC_RIGHT 4=EXPLODE 5=RISING_FADE
AnimMode            = 1
PopupScaleIn        = 0.12
PopupScaleOut       = 0.55
PopupScaleStartSize = 0.35
PopupScaleEndSize   = 0.55
UseColorThresholds  = 1
DamageColorThresholds = 30:255,255,255,255 | 80:255,255,140,0 | 999:255,220,20,20
KillColor           = 255,255,20,20

; ══════════════════════════════════════════════════
; Popupy obrazen POJAZDOW
; Sledzi HP kazdego pojazdu w zasiegu - brak hookow
; ══════════════════════════════════════════════════
[VehiclePopup]
Enabled             = 1
; Szary, polprzezroczysty
Color               = 220,200,200,200
; Mniejsza czcionka niz u NPC
FontSize            = 13
; Minimalne obrazenia aby popup sie pojawil (filtr drgan fizyki)
MinDamage           = 1.0
; Maksymalny zasieg od kamery w metrach
MaxDist             = 40.0
)ini";

}  // namespace lumora
