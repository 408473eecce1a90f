// A whole settings file, as a player might have edited it, read into the three
// settings records. Whatever the text, every bounded key ends within its
// bounds (PopupScaleIn may also be NaN, which means no scale-in) and the
// threshold list is sorted, with no bound that is NaN.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "settings/settings.h"

namespace {

using namespace lumora;

void CheckBounded(std::int32_t value, std::int32_t lo, std::int32_t hi, const char* key) {
    FUZZ_CHECK(value >= lo && value <= hi, "%s = %d, bounds %d..%d", key, value, lo, hi);
}

void CheckBounded(float value, float lo, float hi, const char* key) {
    FUZZ_CHECK(value >= lo && value <= hi, "%s = %g, bounds %g..%g", key,
               static_cast<double>(value), static_cast<double>(lo), static_cast<double>(hi));
}

void CheckThresholds(const std::vector<ColorThreshold>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        FUZZ_CHECK(!std::isnan(list[i].MaxDamage), "entry %zu has a NaN bound", i);
        FUZZ_CHECK(i == 0 || !(list[i].MaxDamage < list[i - 1].MaxDamage),
                   "entry %zu (%g) sorts before entry %zu (%g)", i,
                   static_cast<double>(list[i].MaxDamage), i - 1,
                   static_cast<double>(list[i - 1].MaxDamage));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HealthBarConfig healthBar;
    DamagePopupConfig damagePopup;
    VehiclePopupConfig vehiclePopup;
    LoadSettingsFrom(IniTextSource(text), healthBar, damagePopup, vehiclePopup);

    CheckBounded(damagePopup.OutlineSize, 0, 4, "OutlineSize");
    CheckBounded(damagePopup.AnimMode, 0, 5, "AnimMode");
    CheckBounded(vehiclePopup.FontSize, 6, 72, "[VehiclePopup] FontSize");
    if (!std::isnan(damagePopup.PopupScaleIn)) {
        CheckBounded(damagePopup.PopupScaleIn, 0.0f, 1.0f, "PopupScaleIn");
    }
    CheckBounded(damagePopup.PopupScaleOut, 0.0f, 1.0f, "PopupScaleOut");
    CheckBounded(damagePopup.PopupScaleStartSize, 0.01f, 4.0f, "PopupScaleStartSize");
    CheckBounded(damagePopup.PopupScaleEndSize, 0.01f, 4.0f, "PopupScaleEndSize");
    CheckThresholds(damagePopup.DamageColorThresholds);
    return 0;
}
