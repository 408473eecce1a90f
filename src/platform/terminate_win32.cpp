// Linked into Lumora.asi only, in place of the C++ runtime's own handler.
//
// When an exception escapes where none may, std::terminate calls
// __gnu_cxx::__verbose_terminate_handler, which prints the exception's
// demangled type and what() to stderr and then aborts. Inside the game there
// is no console to print to, and the demangler and printf machinery it brings
// along are a fifth of the plug-in. With this definition in the link, the
// runtime's is never pulled in; the process ends through the same abort.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
