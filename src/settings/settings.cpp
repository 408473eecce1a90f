/*
 * Fills the three settings structures from an INI source and can tell an observer how each key was
 * read. LoadSettingsFrom runs one loader per section; a loader calls a typed reader per key, which
 * gets the value through the INI functions, applies bounds if the key has them, and hands the
 * outcome to Report when an observer is present. The colour list takes a second step: its text is
 * read like a string, then split, checked and sorted by ParseColorThresholds. LoadSettings does
 * this for the global settings with a file as the source.
 */
#include "settings/settings.h"

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/static_init.h"
#include "settings/settings_file.h"

namespace lumora {

HealthBarConfig HealthBarSettings;
// Owns a string and a list, so it is built during static initialisation, ahead
// of the start-up that loads it.
LUMORA_STATIC_INIT(kInitPopupSettings) DamagePopupConfig DamagePopupSettings;
VehiclePopupConfig VehiclePopupSettings;

namespace {

// The keys of one section, and who hears how each was read (a tool, or nobody).
struct KeyReader {
    // Held by reference, so the source must outlive the reader. LoadSettingsFrom builds each
    // reader for the length of one loader call.
    const IniSource& source;
    std::string_view section;
    const SettingsObserver* observer;

    // Where a typed read puts what it found: nowhere for the plug-in.
    IniReadDetails* DetailsFor(IniReadDetails& details) const {
        // Without an observer the local details stay as constructed, which is why the readers look
        // at them only after checking the observer.
        return observer != nullptr ? &details : nullptr;
    }
};

// Whether a bound changed the value read; a NaN that passes a bound is unchanged.
bool Changed(double read, double used) {
    // Both int32 and float values widen to double exactly, so the comparison brings in no rounding
    // of its own. NaN differs even from itself, hence the extra test.
    return read != used && !(std::isnan(read) && std::isnan(used));
}

// Tells the observer what became of a key, from what the typed read found:
// whether the file had it, whether its text converted (numbers and colours;
// readable says whether the loader took the value), and whether a bound
// changed it. Only tools pass an observer, so this stays out of the plug-in's
// way.
[[gnu::cold]] void Report(const KeyReader& keys, std::string_view key, SettingRead report,
                          const IniReadDetails& details, bool readable) {
    // The report was passed by value: the reader has filled in type and values, and the parts
    // common to all types are added to this copy.
    report.section = keys.section;
    report.key = key;
    // Presence is tested first, so an absent key counts as Missing whatever readable says, and its
    // text fields stay untouched.
    if (!details.present) {
        report.origin = SettingOrigin::Missing;
    } else {
        report.text = details.text;
        report.textRead = details.textRead;
        // Unreadable text is ruled out before bounds are considered, because the value in use is
        // then a default and comparing it would mean nothing. AnimMode=9 is readable and becomes
        // 5, so it is reported as Clamped; AnimMode=5 is reported as File.
        report.origin =
            !readable ? (report.type == SettingType::Color ? SettingOrigin::FallbackColor
                                                           : SettingOrigin::Unreadable)
            : report.bounded && Changed(report.read, report.used) ? SettingOrigin::Clamped
                                                                  : SettingOrigin::File;
    }
    // The observer is used without a null check here; the typed readers make that check before
    // they call.
    keys.observer->onKey(keys.observer->context, report);
}

// Readers without bounds pass the same value twice. A bool arrives as 1.0 or 0.0.
SettingRead NumberRead(SettingType type, double read, double used) {
    SettingRead report;
    report.type = type;
    report.read = read;
    report.used = used;
    return report;
}

// Setting bounded is what lets Report compare read with used and answer Clamped; lo and hi go
// along so that the observer can name the range.
SettingRead BoundedRead(SettingType type, double read, double used, double lo, double hi) {
    SettingRead report = NumberRead(type, read, used);
    report.bounded = true;
    report.lo = lo;
    report.hi = hi;
    return report;
}

// Out of line, so that each of the keys costs the plug-in a call, not the
// observer's code.
[[gnu::noinline]] bool ReadBool(const KeyReader& keys, std::string_view key, bool defaultValue) {
    IniReadDetails details;
    const bool value =
        ReadIniBool(keys.source, keys.section, key, defaultValue, keys.DetailsFor(details));
    if (keys.observer != nullptr) {
        Report(keys, key, NumberRead(SettingType::Bool, value, value), details, details.converted);
    }
    return value;
}

[[gnu::noinline]] std::int32_t ReadInt(const KeyReader& keys, std::string_view key,
                                       std::int32_t defaultValue) {
    IniReadDetails details;
    const std::int32_t value =
        ReadIniInt(keys.source, keys.section, key, defaultValue, keys.DetailsFor(details));
    if (keys.observer != nullptr) {
        Report(keys, key, NumberRead(SettingType::Int, value, value), details, details.converted);
    }
    return value;
}

[[gnu::noinline]] std::int32_t ReadBoundedInt(const KeyReader& keys, std::string_view key,
                                              std::int32_t defaultValue, std::int32_t lo,
                                              std::int32_t hi) {
    IniReadDetails details;
    const std::int32_t read =
        ReadIniInt(keys.source, keys.section, key, defaultValue, keys.DetailsFor(details));
    // The default goes through the bounds too, since it comes back from the same read. The
    // unclamped number is kept apart for the report.
    const std::int32_t value = Clamp(read, lo, hi);
    if (keys.observer != nullptr) {
        Report(keys, key, BoundedRead(SettingType::Int, read, value, lo, hi), details,
               details.converted);
    }
    return value;
}

[[gnu::noinline]] float ReadFloat(const KeyReader& keys, std::string_view key, float defaultValue) {
    IniReadDetails details;
    const float value =
        ReadIniFloat(keys.source, keys.section, key, defaultValue, keys.DetailsFor(details));
    if (keys.observer != nullptr) {
        Report(keys, key, NumberRead(SettingType::Float, value, value), details, details.converted);
    }
    return value;
}

// What a bounded float key makes of a NaN, which Clamp passes through.
enum class NanRead {
    PassesTheBounds,  // stored as NaN
    KeepsTheDefault,  // read like text that is not a number
};

[[gnu::noinline]] float ReadBoundedFloat(const KeyReader& keys, std::string_view key,
                                         float defaultValue, float lo, float hi, NanRead nan) {
    IniReadDetails details;
    const float read =
        ReadIniFloat(keys.source, keys.section, key, defaultValue, keys.DetailsFor(details));
    // A refused NaN is replaced before the clamp, so the default still has to fit the bounds. With
    // PassesTheBounds the NaN goes through Clamp unchanged and is stored.
    const bool nanRefused = std::isnan(read) && nan == NanRead::KeepsTheDefault;
    const float value = Clamp(nanRefused ? defaultValue : read, lo, hi);
    if (keys.observer != nullptr) {
        // The conversion of a NaN may well have succeeded, but the loader didn't take it, so a
        // refused one is reported as Unreadable rather than as Clamped.
        Report(keys, key, BoundedRead(SettingType::Float, read, value, lo, hi), details,
               details.converted && !nanRefused);
    }
    return value;
}

[[gnu::noinline]] D3DCOLOR ReadColor(const KeyReader& keys, std::string_view key,
                                     D3DCOLOR fallback) {
    IniReadDetails details;
    const D3DCOLOR value =
        ReadIniColor(keys.source, keys.section, key, fallback, keys.DetailsFor(details));
    if (keys.observer != nullptr) {
        // A colour travels in its own field, with no read and used pair and no bounds. Text that
        // doesn't convert is reported as FallbackColor.
        SettingRead report;
        report.type = SettingType::Color;
        report.color = value;
        Report(keys, key, report, details, details.converted);
    }
    return value;
}

// FontName and the colour list's text: whatever follows the '=' is the value.
[[gnu::noinline]] std::string ReadString(const KeyReader& keys, std::string_view key,
                                         SettingType type, const std::string& defaultValue) {
    IniReadDetails details;
    std::string value =
        ReadIniString(keys.source, keys.section, key, defaultValue, keys.DetailsFor(details));
    if (keys.observer != nullptr) {
        SettingRead report;
        report.type = type;
        report.stored = value;
        // Any text is a valid string, so readable is simply true and the origin can only be
        // Missing or File.
        Report(keys, key, report, details, true);
    }
    return value;
}

void LoadHealthBar(const KeyReader& keys, HealthBarConfig& s) {
    // Defaults come from a fresh structure, not from s. On a second load, a number or switch whose
    // key has gone returns to its default instead of keeping the value loaded before.
    const HealthBarConfig defaults;
    s.Enabled = ReadBool(keys, "Enabled", defaults.Enabled);
    s.BarWidth = ReadFloat(keys, "BarWidth", defaults.BarWidth);
    s.BarHeight = ReadFloat(keys, "BarHeight", defaults.BarHeight);
    s.Border = ReadFloat(keys, "Border", defaults.Border);
    s.BarGap = ReadFloat(keys, "BarGap", defaults.BarGap);
    s.OffsetX = ReadFloat(keys, "OffsetX", defaults.OffsetX);
    s.OffsetY = ReadFloat(keys, "OffsetY", defaults.OffsetY);
    s.HeadZ = ReadFloat(keys, "HeadZ", defaults.HeadZ);
    s.MaxDist = ReadFloat(keys, "MaxDist", defaults.MaxDist);
    s.FadeStart = ReadFloat(keys, "FadeStart", defaults.FadeStart);
    s.BlinkThreshold = ReadFloat(keys, "BlinkThreshold", defaults.BlinkThreshold);
    // Stored without bounds: IsBlinkPhaseHidden in the health bar code copes with 0 and negative
    // periods by not blinking.
    s.BlinkPeriodMs = ReadInt(keys, "BlinkPeriodMs", defaults.BlinkPeriodMs);
    // Colours fall back to the field's current value, the default at start-up.
    s.ColorBorder = ReadColor(keys, "ColorBorder", s.ColorBorder);
    s.ColorBackground = ReadColor(keys, "ColorBackground", s.ColorBackground);
    s.ColorHpHigh = ReadColor(keys, "ColorHpHigh", s.ColorHpHigh);
    s.ColorHpMed = ReadColor(keys, "ColorHpMed", s.ColorHpMed);
    s.ColorHpLow = ReadColor(keys, "ColorHpLow", s.ColorHpLow);
    s.ColorOverheal = ReadColor(keys, "ColorOverheal", s.ColorOverheal);
    s.ColorArmor = ReadColor(keys, "ColorArmor", s.ColorArmor);
}

void LoadDamagePopup(const KeyReader& keys, DamagePopupConfig& s) {
    const DamagePopupConfig defaults;
    s.Enabled = ReadBool(keys, "Enabled", defaults.Enabled);
    s.FontName = ReadString(keys, "FontName", SettingType::String, defaults.FontName);
    s.FontSize = ReadInt(keys, "FontSize", defaults.FontSize);
    s.Bold = ReadBool(keys, "Bold", defaults.Bold);
    s.Color = ReadColor(keys, "Color", s.Color);
    s.OutlineColor = ReadColor(keys, "OutlineColor", s.OutlineColor);
    // The bound limits drawing work, which grows with the square of the size: an outline of 1
    // takes 3 * 3 - 1 = 8 extra copies of the text, an outline of 2 takes 5 * 5 - 1 = 24.
    s.OutlineSize = ReadBoundedInt(keys, "OutlineSize", defaults.OutlineSize, 0, kMaxOutlineSize);
    s.FloatSpeed = ReadFloat(keys, "FloatSpeed", defaults.FloatSpeed);
    // The file gives seconds and the field holds milliseconds. The default is divided first so
    // that the multiplication brings it back; Duration=1.5 is stored as 1500, while an observer is
    // told 1.5.
    s.DurationMs = ReadFloat(keys, "Duration", defaults.DurationMs / 1000.0f) * 1000.0f;
    s.OffsetY = ReadFloat(keys, "OffsetY", defaults.OffsetY);
    s.DistanceScale = ReadBool(keys, "DistanceScale", defaults.DistanceScale);
    s.AnimMode = ReadBoundedInt(keys, "AnimMode", defaults.AnimMode, 0, 5);
    // A NaN scale-in window is no window: popups start at full size. A NaN in
    // the other three would make the text vanish.
    s.PopupScaleIn = ReadBoundedFloat(keys, "PopupScaleIn", defaults.PopupScaleIn, 0.0f, 1.0f,
                                      NanRead::PassesTheBounds);
    s.PopupScaleOut = ReadBoundedFloat(keys, "PopupScaleOut", defaults.PopupScaleOut, 0.0f, 1.0f,
                                       NanRead::KeepsTheDefault);
    // The lower bound keeps the size above zero: a 0 in the file is stored as 0.01.
    s.PopupScaleStartSize =
        ReadBoundedFloat(keys, "PopupScaleStartSize", defaults.PopupScaleStartSize, 0.01f, 4.0f,
                         NanRead::KeepsTheDefault);
    s.PopupScaleEndSize = ReadBoundedFloat(keys, "PopupScaleEndSize", defaults.PopupScaleEndSize,
                                           0.01f, 4.0f, NanRead::KeepsTheDefault);
    s.UseColorThresholds = ReadBool(keys, "UseColorThresholds", defaults.UseColorThresholds);
    // The temporary string lives until the whole call has returned, so the view that
    // ParseColorThresholds works on stays valid. An observer hears of the list's text as a key
    // first, then of its entries one by one.
    ParseColorThresholds(
        ReadString(keys, "DamageColorThresholds", SettingType::ColorList, std::string()),
        s.DamageColorThresholds, keys.observer);
    s.KillColor = ReadColor(keys, "KillColor", s.KillColor);
}

void LoadVehiclePopup(const KeyReader& keys, VehiclePopupConfig& s) {
    const VehiclePopupConfig defaults;
    s.Enabled = ReadBool(keys, "Enabled", defaults.Enabled);
    s.Color = ReadColor(keys, "Color", s.Color);
    // Sizes outside 6 to 72 move to the nearer end: 3 becomes 6 and 100 becomes 72.
    s.FontSize = ReadBoundedInt(keys, "FontSize", defaults.FontSize, 6, 72);
    s.MinDamage = ReadFloat(keys, "MinDamage", defaults.MinDamage);
    s.MaxDist = ReadFloat(keys, "MaxDist", defaults.MaxDist);
}

// One entry of the colour list: whether it is kept (into details.kept) and
// what of its text the conversions left unread.
ThresholdVerdict ReadThreshold(std::string_view entry, ThresholdRead& details) {
    if (entry.empty()) {
        return ThresholdVerdict::Empty;
    }
    // The first colon divides the entry: the damage bound stands before it, the colour after it.
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos) {
        return ThresholdVerdict::NoColon;
    }
    std::size_t boundEnd = 0;
    const std::string_view boundText = entry.substr(0, colon);
    const std::optional<float> bound = ParseIniFloat(boundText, &boundEnd);
    if (!bound) {
        return ThresholdVerdict::BoundUnreadable;
    }
    // Leftover text doesn't reject the entry here; it is only recorded. It is set before the
    // checks below, so it is there even when one of them fails.
    details.afterBound = boundText.substr(boundEnd);
    // A NaN must not reach the list: it compares false with every number, which breaks the strict
    // weak ordering std::sort requires and makes the sort undefined. Infinities order normally and
    // are let through.
    if (std::isnan(*bound)) {
        return ThresholdVerdict::BoundNaN;
    }
    std::size_t colorEnd = 0;
    const std::string_view colorText = TrimLeft(entry.substr(colon + 1), " ");
    const std::optional<D3DCOLOR> color = ParseIniColor(colorText, &colorEnd);
    if (!color) {
        return ThresholdVerdict::ColorUnreadable;
    }
    details.afterColor = colorText.substr(colorEnd);
    // Filled in only when both halves have converted; the caller reads it only for the verdict
    // Kept.
    details.kept = ColorThreshold{*bound, *color};
    return ThresholdVerdict::Kept;
}

}  // namespace

void LoadSettingsFrom(const IniSource& source, HealthBarConfig& healthBar,
                      DamagePopupConfig& damagePopup, VehiclePopupConfig& vehiclePopup,
                      const SettingsObserver* observer) {
    // The structures are the caller's, so settings can be loaded without touching the global ones.
    // Colours read their fallback from them, so they must hold sensible values beforehand.
    LoadHealthBar(KeyReader{source, "HealthBar", observer}, healthBar);
    LoadDamagePopup(KeyReader{source, "DamagePopup", observer}, damagePopup);
    LoadVehiclePopup(KeyReader{source, "VehiclePopup", observer}, vehiclePopup);
}

void LoadSettings(const std::string& path) {
    // The file source is a temporary that lasts until LoadSettingsFrom returns, which covers the
    // references the key readers hold.
    LoadSettingsFrom(IniFileSource(path), HealthBarSettings, DamagePopupSettings,
                     VehiclePopupSettings);
}

void ParseColorThresholds(std::string_view text, std::vector<ColorThreshold>& list,
                          const SettingsObserver* observer) {
    // The list is replaced, not extended, so entries of an earlier load don't survive.
    list.clear();
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t bar = rest.find('|');
        // Without a further bar, npos as the length takes all the remaining text. Carriage returns
        // are trimmed on the right, where a line ending would leave one.
        const std::string_view entry = TrimRight(TrimLeft(rest.substr(0, bar), " \t"), " \t\r");
        // For "a||b" the loop sees "a", an empty entry and "b". For "a|" it sees just "a", since
        // nothing remains after the bar and the loop ends.
        rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);

        ThresholdRead details;
        details.entry = entry;
        details.verdict = ReadThreshold(entry, details);
        if (details.verdict == ThresholdVerdict::Kept) {
            list.push_back(details.kept);
        }
        if (observer != nullptr) {
            observer->onThreshold(observer->context, details);
        }
    }
    // Sorting after the loop lets the observer hear the entries in file order, while bounds of 50,
    // 10 and 25 are stored as 10, 25, 50. The sort isn't stable, so entries with equal bounds may
    // end up in either order.
    std::sort(list.begin(), list.end(), [](const ColorThreshold& a, const ColorThreshold& b) {
        return a.MaxDamage < b.MaxDamage;
    });
}

}  // namespace lumora
