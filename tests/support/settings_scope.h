#pragma once
// Gives a test the compiled-in defaults in the three process-wide settings
// groups and puts back whatever was there before when it ends.
#include "settings/settings.h"

namespace lumora::test {

class DefaultSettingsScope {
public:
    DefaultSettingsScope()
        : healthBar_(HealthBarSettings),
          damagePopup_(DamagePopupSettings),
          vehiclePopup_(VehiclePopupSettings) {
        HealthBarSettings = HealthBarConfig{};
        DamagePopupSettings = DamagePopupConfig{};
        VehiclePopupSettings = VehiclePopupConfig{};
    }
    ~DefaultSettingsScope() {
        HealthBarSettings = healthBar_;
        DamagePopupSettings = damagePopup_;
        VehiclePopupSettings = vehiclePopup_;
    }
    DefaultSettingsScope(const DefaultSettingsScope&) = delete;
    DefaultSettingsScope& operator=(const DefaultSettingsScope&) = delete;

private:
    HealthBarConfig healthBar_;
    DamagePopupConfig damagePopup_;
    VehiclePopupConfig vehiclePopup_;
};

}  // namespace lumora::test
