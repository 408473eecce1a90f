#pragma once
// The order in which the plug-in's process-wide objects are built when the
// library loads. The start-up runs inside the construction of the last one, so
// every container it touches must exist by then, whatever order the linker put
// the object files in. Objects that need no code to initialise (plain records,
// empty strings and vectors) are ready before any of these.
//
// On unload they are destroyed in the reverse order.

namespace lumora {

enum StaticInitOrder : int {
    kInitSettingsFilePath = 1,
    kInitPopupSettings = 2,
    kInitPopupList = 3,
    kInitPopupFontKey = 4,
    kInitVehicleHealthTable = 5,
    kInitPlugin = 6,
};

}  // namespace lumora

// GCC and Clang run constructors of lower priority numbers first, across all
// object files; 101..65535 are free for programs, we keep well clear of both ends.
#define LUMORA_STATIC_INIT(order) __attribute__((init_priority(1000 + (order))))
