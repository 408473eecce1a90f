#include "popups/popup_pass.h"

namespace lumora {

void UpdateAndDrawPopups(IDirect3DDevice9* /*device*/, float /*frameMs*/) {
    // The animation and drawing of the popups comes next; until then they stay as spawned.
}

}  // namespace lumora
