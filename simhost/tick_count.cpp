/*
 * Makes one chosen module read a constant from GetTickCount by rewriting its import table as it
 * loads. FixTickCountFor stores the wanted name and the number and registers a loader callback the
 * first time; it has to be called before the module loads. When the loader reports that name,
 * OnModuleNotice hands the module's base to PatchImport, which puts FixedTickCount in the import
 * slot. From then on the module's calls through that slot return the stored number and are
 * counted.
 */
#include "tick_count.h"

#include <windows.h>

#include <cstring>

namespace simhost {
namespace {

// What the loader's notice carries, as ntdll hands it over.
struct CountedString {
    USHORT length;  // bytes
    USHORT maximumLength;
    const wchar_t* buffer;
};

struct LoadNotice {
    ULONG flags;
    const CountedString* fullName;
    const CountedString* baseName;
    void* base;
    ULONG imageSize;
};

constexpr ULONG kModuleLoaded = 1;

using NoticeCallback = void(__stdcall*)(ULONG reason, const LoadNotice* notice, void* context);
using RegisterForNotices = LONG(__stdcall*)(ULONG flags, NoticeCallback callback, void* context,
                                            void** cookie);

// Holds a single name, so a second request made before the first module loads replaces it.
std::wstring wantedModule;  // lower case; empty once served
// Shared by every patched module: after requests with 1000 and then 5000, the first module reads
// 5000 as well.
std::uint32_t fixedMilliseconds = 0;
int reads = 0;
bool registered = false;

DWORD WINAPI FixedTickCount() {
    ++reads;
    return fixedMilliseconds;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(towlower(c));
    }
    return text;
}

// Points the module's import of KERNEL32.dll!GetTickCount at FixedTickCount.
void PatchImport(void* base) {
    auto* image = static_cast<std::uint8_t*>(base);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return;
    }
    for (auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (_stricmp(reinterpret_cast<const char*>(image + entry->Name), "kernel32.dll") != 0) {
            continue;
        }
        // Binding overwrites the FirstThunk entries with function addresses, so the names are
        // taken from the separate OriginalFirstThunk table when there is one.
        const DWORD names =
            entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
        auto* name = reinterpret_cast<const IMAGE_THUNK_DATA32*>(image + names);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA32*>(image + entry->FirstThunk);
        // The two tables run in parallel, so name and slot must advance together; a zero entry
        // ends them.
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL32(name->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(image + name->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "GetTickCount") != 0) {
                continue;
            }
            DWORD old = 0;
            // Import slots may sit in read-only pages, so the page is opened for the write and its
            // former protection put back after it.
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old);
            slot->u1.Function =
                static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(&FixedTickCount));
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
            return;
        }
    }
}

void __stdcall OnModuleNotice(ULONG reason, const LoadNotice* notice, void*) {
    if (reason != kModuleLoaded || wantedModule.empty() || notice->baseName == nullptr) {
        return;
    }
    // The length is in bytes, so 20 bytes make 10 wide characters.
    const std::wstring name(notice->baseName->buffer, notice->baseName->length / sizeof(wchar_t));
    if (Lower(name) != wantedModule) {
        return;
    }
    // Clearing the name makes the request one-time: loading the module again needs another
    // FixTickCountFor.
    wantedModule.clear();
    PatchImport(notice->base);
}

}  // namespace

bool FixTickCountFor(const std::string& moduleName, std::uint32_t milliseconds,
                     std::string& whyNot) {
    // One registration serves all later requests. If it fails, the flag stays false and the next
    // call tries again.
    if (!registered) {
        const auto registerForNotices =
            reinterpret_cast<RegisterForNotices>(reinterpret_cast<void*>(
                GetProcAddress(GetModuleHandleA("ntdll.dll"), "LdrRegisterDllNotification")));
        void* cookie = nullptr;
        if (registerForNotices == nullptr ||
            registerForNotices(0, &OnModuleNotice, nullptr, &cookie) != 0) {
            whyNot = "the loader tells nothing of the modules it loads";
            return false;
        }
        registered = true;
    }
    // Both sides of the later comparison are lowered, so the case of the file name doesn't matter;
    // a path would not match, since the notice is compared by base name.
    wantedModule = Lower(std::wstring(moduleName.begin(), moduleName.end()));
    fixedMilliseconds = milliseconds;
    return true;
}

// A running total over all patched modules; a new request doesn't reset it.
int FixedTickCountReads() { return reads; }

}  // namespace simhost
