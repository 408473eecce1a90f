#pragma once
// COM objects of one kind share one method table: swapping an entry of it
// reaches every object of that kind, made before or after. That is how the
// host watches what the plug-in asks of the device and of D3DX.
#include <windows.h>

namespace simhost {

// Puts replacement in slot of object's method table, keeping the old entry
// in original.
template <typename Fn>
void WrapMethod(void* object, int slot, Fn replacement, Fn& original) {
    void** table = *static_cast<void***>(object);
    DWORD old = 0;
    VirtualProtect(&table[slot], sizeof(void*), PAGE_READWRITE, &old);
    original = reinterpret_cast<Fn>(table[slot]);
    table[slot] = reinterpret_cast<void*>(replacement);
    VirtualProtect(&table[slot], sizeof(void*), old, &old);
}

}  // namespace simhost
