#include "findings.h"

namespace check {

const std::vector<CheckKind>& CheckKinds() {
    static const std::vector<CheckKind> kinds = {
        {"utf16", "the file is UTF-16 (\"Unicode\"), in which the plug-in finds nothing"},
        {"byte-order-mark", "a byte-order mark, read as part of line 1: a header there is lost"},
        {"end-of-file-byte", "a Ctrl-Z byte, where the plug-in stops reading the file"},
        {"not-an-entry", "a line that is no comment, header or entry (no `=`): skipped"},
        {"unclosed-header", "a header without `]` that still names its section"},
        {"section-name", "a header not quite its section's name (case, blanks, typo, `]`)"},
        {"unknown-section", "a section the plug-in doesn't read: its entries are ignored"},
        {"outside-section", "entries before the first section header: ignored"},
        {"blank-before-equals", "a tab or other blank before `=` makes the key unknown"},
        {"unknown-key", "a key its section doesn't have: ignored"},
        {"duplicate-key", "a key set again in its section: the first one is used"},
        {"unreadable-value", "a value not of the key's type: the key keeps its default"},
        {"out-of-range", "a number outside the key's range: the nearest bound is used"},
        {"text-after-value", "text after a number or a colour: ignored"},
        {"colour-component", "a colour component outside 0-255: only its low 8 bits count"},
        {"comment-in-value", "a comment after a text value: kept as part of the value"},
        {"threshold-skipped", "a DamageColorThresholds entry that can't be read: skipped"},
        {"thresholds-unused", "a colour list that is switched off, or switched on and empty"},
    };
    return kinds;
}

}  // namespace check
