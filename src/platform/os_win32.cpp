/*
 * Answers the plug-in's system questions through kernel32 and keeps no state between calls. To
 * rewrite code, a caller opens the range with MakeWritable, stores its bytes, hands the protection
 * it was given back to RestoreProtection and has FlushCode drop stale instructions. IsReadable
 * walks the address space region by region and judges each one with IsReadableProtection.
 */
#include "platform/os.h"

#include <windows.h>

#include <cstring>

namespace lumora {
namespace {

// Any object of ours: its address names the module it lives in.
const char kModuleAnchor = 0;

bool IsReadableProtection(DWORD protection) {
    // These are tested first: a guard page also carries an ordinary protection such as
    // PAGE_READWRITE, yet touching it raises an exception.
    if ((protection & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
        return false;
    }
    // PAGE_EXECUTE alone isn't in the list, so execute-only pages count as unreadable.
    return (protection & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                          PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

}  // namespace

std::uint32_t TickCountMs() { return GetTickCount(); }

std::string OwnModulePath() {
    char buffer[MAX_PATH] = {};
    HMODULE module = nullptr;
    // The first flag makes the second argument an address inside the module instead of a name; the
    // other leaves the reference count alone, so no FreeLibrary is owed.
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            &kModuleAnchor, &module)) {
        module = nullptr;  // the host executable's path, then
    }
    // If this fails too, the zeroed buffer yields "".
    GetModuleFileNameA(module, buffer, sizeof buffer);
    // Older Windows leaves a path that fills the buffer without its zero.
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeWritable(std::uintptr_t address, std::size_t size, std::uint32_t& oldProtection) {
    DWORD old = 0;
    // VirtualProtect rounds to whole pages itself. Execute access stays on, since other code on
    // the same page may run in the meantime.
    if (!VirtualProtect(reinterpret_cast<void*>(address), size, PAGE_EXECUTE_READWRITE, &old)) {
        return false;
    }
    oldProtection = old;
    return true;
}

void RestoreProtection(std::uintptr_t address, std::size_t size, std::uint32_t oldProtection) {
    // VirtualProtect fails when given no place for the old protection, so it gets one that is then
    // dropped.
    DWORD ignored = 0;
    VirtualProtect(reinterpret_cast<void*>(address), size, oldProtection, &ignored);
}

void FlushCode(std::uintptr_t address, std::size_t size) {
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(address), size);
}

bool IsReadable(std::uintptr_t address, std::size_t size) {
    std::uintptr_t at = address;
    const std::uintptr_t end = address + size;
    // An empty range never enters the loop and counts as readable.
    while (at < end) {
        MEMORY_BASIC_INFORMATION info = {};
        if (VirtualQuery(reinterpret_cast<void*>(at), &info, sizeof info) == 0 ||
            info.State != MEM_COMMIT || !IsReadableProtection(info.Protect)) {
            return false;
        }
        // Goes on at the end of the region: from 0x401234, a region based at 0x401000 with size
        // 0x5000 leads to 0x406000.
        at = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    }
    return true;
}

}  // namespace lumora
