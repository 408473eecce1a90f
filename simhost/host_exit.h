#pragma once
// How a simulated host process ends: with everything it wrote on disk, and
// then at once.
//
// A host never returns from main. Returning would run ExitProcess: every
// DLL's detach, then, on Wine's Unix side, the C library's exit handlers and
// the destructors of the graphics libraries (Mesa and its LLVM). By then the
// Direct3D device is still alive, on purpose: the plug-in keeps its fonts and
// sprite, and with them the device, for the life of the process. Tearing the
// driver down under a live GL context raced with the driver's own threads
// and, on a busy machine, sometimes ended in glibc's "double free or
// corruption" after the scenario had played to its end. That teardown is
// not ours to test, so a host skips it. The plug-in's own unload is tested on
// purpose by the `unload` command of the scenario language.
namespace simhost {

// Flushes every C stream, then terminates the process with exitCode.
[[noreturn]] void EndHostProcess(int exitCode);

}  // namespace simhost
