#include "settings/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace lumora {
namespace {

constexpr std::string_view kLineBlanks = " \t";
constexpr std::string_view kLineEndBlanks = " \t\r";
// What strtol and friends skip before a number.
constexpr std::string_view kNumberBlanks = " \t\n\v\f\r";

std::string_view TrimLeft(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view TrimRight(std::string_view text, std::string_view blanks) {
    const std::size_t last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// One pass over the file: the value of the first entry named key in the first
// block of section that holds it.
std::optional<std::string> FindIniValue(std::istream& in, std::string_view section,
                                        std::string_view key) {
    std::string line;
    std::string currentSection;
    while (std::getline(in, line)) {
        const std::string_view text =
            TrimRight(TrimLeft(line, kLineBlanks), kLineEndBlanks);
        if (text.empty() || text.front() == ';' || text.front() == '#') {
            continue;
        }
        if (text.front() == '[') {
            // Nothing inside the brackets is trimmed and anything after ']' is
            // ignored; an unclosed header names its section by the rest of the line.
            const std::size_t close = text.find(']', 1);
            currentSection.assign(text.substr(1, close == std::string_view::npos
                                                     ? std::string_view::npos
                                                     : close - 1));
            continue;
        }
        if (currentSection != section) {
            continue;
        }
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        // Only spaces separate the key from '=': a tab stays part of the key.
        if (TrimRight(text.substr(0, equals), " ") != key) {
            continue;
        }
        return std::string(TrimLeft(text.substr(equals + 1), " "));
    }
    return std::nullopt;
}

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

// "A,R,G,B" with nothing between a number and its comma. Reads the first four
// numbers and ignores what follows them.
std::optional<D3DCOLOR> ReadArgb(std::string_view text) {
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
    return static_cast<D3DCOLOR>(packed);
}

std::string IntToText(std::int32_t value) {
    return std::to_string(value);
}

// Fixed notation with six decimals, as a user would see it in the file.
std::string FloatToText(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::optional<std::int32_t> ParseIniInt(std::string_view text) {
    std::size_t pos = 0;
    return ReadDecimal(text, pos);
}

std::optional<float> ParseIniFloat(std::string_view text) {
    // from_chars doesn't depend on the C locale, so the decimal point is always
    // '.' whatever the host process set. Blanks and a sign are ours to take.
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
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) {
        result = std::from_chars(text.data() + 2, text.data() + text.size(), value,
                                 std::chars_format::hex);
    }
    if (!hex || result.ec == std::errc::invalid_argument) {
        // "0x" without hex digits reads as the 0 before the x.
        result = std::from_chars(text.data(), text.data() + text.size(), value);
    }
    if (result.ec != std::errc{}) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<D3DCOLOR> ParseIniColor(std::string_view text) {
    return ReadArgb(text);
}

std::string ReadIniString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& defaultValue) {
    // A settings file is never worth stopping the host for: a line too long for
    // memory just means the key can't be read.
    try {
        std::ifstream in(path);
        if (!in) {
            return defaultValue;
        }
        std::optional<std::string> value = FindIniValue(in, section, key);
        return value ? std::move(*value) : defaultValue;
    } catch (const std::exception&) {
        return defaultValue;
    }
}

std::int32_t ReadIniInt(const std::string& path, const std::string& section,
                        const std::string& key, std::int32_t defaultValue) {
    const std::string text = ReadIniString(path, section, key, IntToText(defaultValue));
    return ParseIniInt(text).value_or(defaultValue);
}

float ReadIniFloat(const std::string& path, const std::string& section, const std::string& key,
                   float defaultValue) {
    const std::string text = ReadIniString(path, section, key, FloatToText(defaultValue));
    return ParseIniFloat(text).value_or(defaultValue);
}

bool ReadIniBool(const std::string& path, const std::string& section, const std::string& key,
                 bool defaultValue) {
    return ReadIniInt(path, section, key, defaultValue ? 1 : 0) != 0;
}

D3DCOLOR ReadIniColor(const std::string& path, const std::string& section,
                      const std::string& key, D3DCOLOR fallback) {
    const std::string text = ReadIniString(path, section, key, std::string());
    if (text.empty()) {
        return fallback;
    }
    return ReadArgb(text).value_or(fallback);
}

void ParseColorThresholds(const std::string& text, std::vector<ColorThreshold>& list) {
    list.clear();
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t bar = rest.find('|');
        const std::string_view entry =
            TrimRight(TrimLeft(rest.substr(0, bar), kLineBlanks), kLineEndBlanks);
        rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);

        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::optional<float> bound = ParseIniFloat(entry.substr(0, colon));
        // A NaN bound would break the ordering the colour lookup relies on.
        if (!bound || *bound != *bound) {
            continue;
        }
        const std::optional<D3DCOLOR> color = ReadArgb(TrimLeft(entry.substr(colon + 1), " "));
        if (!color) {
            continue;
        }
        list.push_back(ColorThreshold{*bound, *color});
    }
    std::sort(list.begin(), list.end(), [](const ColorThreshold& a, const ColorThreshold& b) {
        return a.MaxDamage < b.MaxDamage;
    });
}

void WriteDefaultSettingsFile(const std::string& path) {
    try {
        std::ofstream out(path);
        if (!out) {
            return;
        }
        out.write(DefaultSettingsText.data(),
                  static_cast<std::streamsize>(DefaultSettingsText.size()));
    } catch (const std::exception&) {
        // Not written; the compiled-in defaults stay in force.
    }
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
