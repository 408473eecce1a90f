// POSIX stand-ins for the Windows services, so the native tests can run the
// same code: protections are read from /proc/self/maps and changed with mprotect.
#include "platform/os.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>

namespace lumora {
namespace {

// The page size is a power of two, so address & ~(PageSize() - 1) rounds down to the start of a
// page: with 4096-byte pages 0x401234 becomes 0x401000.
std::uintptr_t PageSize() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)); }

// The protection bits (PROT_*) of the mapping holding address, or -1.
int ProtectionAt(std::uintptr_t address) {
    // Opened anew on each call, so a change just made by mprotect is seen.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::string perms;
        // A line starts like "00401000-00403000 r-xp": each hex read stops at the first character
        // that is no hex digit, and dash takes up the one between the two addresses.
        fields >> std::hex >> start >> dash >> end >> perms;
        // end is exclusive: an address equal to it belongs to the next mapping, if there is one.
        if (address >= start && address < end && perms.size() >= 3) {
            // "r-xp" gives PROT_READ | PROT_EXEC. A mapping without any access gives 0, which
            // callers must keep apart from the -1 for no mapping.
            return (perms[0] == 'r' ? PROT_READ : 0) | (perms[1] == 'w' ? PROT_WRITE : 0) |
                   (perms[2] == 'x' ? PROT_EXEC : 0);
        }
    }
    return -1;
}

}  // namespace

std::uint32_t TickCountMs() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

std::string OwnModulePath() { return std::string(); }

bool PathExists(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0;
}

bool MakeWritable(std::uintptr_t address, std::size_t size, std::uint32_t& oldProtection) {
    // Read before the change, because mprotect doesn't report the protection it replaces.
    const int protection = ProtectionAt(address);
    if (protection < 0) {
        return false;
    }
    // mprotect takes only a page-aligned start, so the length grows by what was rounded off: one
    // byte at 0x401234 becomes 0x235 bytes from 0x401000.
    const std::uintptr_t page = address & ~(PageSize() - 1);
    if (mprotect(reinterpret_cast<void*>(page), address + size - page,
                 PROT_READ | PROT_WRITE | PROT_EXEC) != 0) {
        return false;
    }
    oldProtection = static_cast<std::uint32_t>(protection);
    return true;
}

void RestoreProtection(std::uintptr_t address, std::size_t size, std::uint32_t oldProtection) {
    // Rounded as in MakeWritable, so the same address and size reach the same pages.
    const std::uintptr_t page = address & ~(PageSize() - 1);
    mprotect(reinterpret_cast<void*>(page), address + size - page, static_cast<int>(oldProtection));
}

void FlushCode(std::uintptr_t, std::size_t) {
    // x86 keeps instruction fetch coherent with stores.
}

bool IsReadable(std::uintptr_t address, std::size_t size) {
    // One look-up for each page touched: with 4096-byte pages, 4 bytes at 0x401FFE check 0x401000
    // and 0x402000.
    for (std::uintptr_t page = address & ~(PageSize() - 1); page < address + size;
         page += PageSize()) {
        const int protection = ProtectionAt(page);
        if (protection < 0 || (protection & PROT_READ) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace lumora
