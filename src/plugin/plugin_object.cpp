// The one Plugin object of the loaded library. Its construction, last of the
// plug-in's static initialisation, is the start-up. Only the plug-in links
// this file: the native tests run the start-up steps on their own terms.
#include "base/static_init.h"
#include "plugin/startup.h"

namespace lumora {

LUMORA_STATIC_INIT(kInitPlugin) Plugin ThePlugin;

}  // namespace lumora
