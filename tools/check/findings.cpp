#include "findings.h"

namespace check {

const std::vector<CheckKind>& CheckKinds() {
    static const std::vector<CheckKind> kinds = {
        {"utf16",
         "the file is saved as UTF-16 (\"Unicode\"); the plug-in reads bytes and finds "
         "nothing in it"},
        {"byte-order-mark",
         "the file starts with a byte-order mark, which the plug-in reads as "
         "part of line 1 (a header there is not seen)"},
        {"end-of-file-byte", "a Ctrl-Z byte, where the plug-in stops reading the file"},
        {"not-an-entry", "a line that is no comment, header or entry (it has no `=`); skipped"},
        {"unclosed-header", "a section header without `]` that still names its section"},
        {"section-name",
         "a header the plug-in doesn't match to its section (letter case, "
         "blanks, a typo or a missing `]`); the section's entries are ignored"},
        {"unknown-section", "a section the plug-in doesn't read; its entries are ignored"},
        {"outside-section", "entries before the first section header; ignored"},
        {"blank-before-equals",
         "a tab or other blank before `=`, which becomes part of the key, "
         "so the key is unknown"},
        {"unknown-key", "a key its section doesn't have; ignored"},
        {"duplicate-key", "a key set again in its section; the first one is used"},
        {"unreadable-value",
         "a value that can't be read as the key's type; the key keeps its "
         "default (a colour, its fallback)"},
        {"out-of-range", "a number outside the key's range; the nearest bound is used"},
        {"text-after-value", "text after a number or a colour; the plug-in ignores it"},
        {"colour-component",
         "a colour component outside 0 to 255; the plug-in keeps its low "
         "8 bits"},
        {"comment-in-value",
         "a `;` or `#` comment after a text value; the plug-in keeps it as "
         "part of the value"},
        {"threshold-skipped", "an entry of DamageColorThresholds that can't be read; skipped"},
        {"thresholds-unused",
         "UseColorThresholds and DamageColorThresholds don't go together: "
         "the list is off, or on and empty"},
    };
    return kinds;
}

}  // namespace check
