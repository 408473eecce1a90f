/*
 * Walks the lines the plug-in reads and reports what its reader would silently pass over. ScanText
 * splits the text and hands the lines in order to a Scanner, which remembers the open section and
 * adds findings to the shared TextPass. A block under a header that doesn't count gets one
 * finding, whose message is completed when the block ends; entries before the first header are
 * likewise gathered into one. Hence End and FinishOutside must run after the last line. The pass
 * also records where each known key is first set, which the value checks need to place their
 * marks.
 */
#include "check/text_pass.h"

#include <algorithm>

#include "check/load_report.h"
#include "check/nearest.h"
#include "check/text_format.h"
#include "common/letter_case.h"
#include "settings/settings_file.h"

namespace check {
namespace {

using lumora::IniLine;
using lumora::IniLineKind;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// part must be a view into line's own characters; for a copy the pointer difference would mean
// nothing.
std::size_t OffsetIn(const std::string& line, std::string_view part) {
    return static_cast<std::size_t>(part.data() - line.data());
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The section a header that doesn't match is most likely meant to open.
std::optional<std::string> MeantSection(std::string_view name, bool closed) {
    const std::vector<std::string> sections = LoaderSections();
    std::string_view core = name;
    if (!closed) {
        // "[HealthBar ; bars": the name the player meant ends before the comment.
        core = core.substr(0, core.find_first_of(";#"));
    }
    // A name that differs only in letter case or blanks is settled here, so "[health bar]" finds a
    // section named HealthBar. Other names go to the nearest-name search, and an empty result from
    // it makes the header an unknown section.
    for (const std::string& section : sections) {
        if (LowerWithoutBlanks(core) == LowerWithoutBlanks(section)) {
            return section;
        }
    }
    return NearestName(LowerWithoutBlanks(core), sections);
}

std::string SectionList(const std::vector<std::string>& sections, const char* lastJoin) {
    std::string list;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // lastJoin stands before the last item only: A, B and C joined with " and " give "[A], [B]
        // and [C]".
        list += i == 0 ? "" : i + 1 == sections.size() ? lastJoin : ", ";
        list += "[" + sections[i] + "]";
    }
    return list;
}

// Takes the lines in order, starting from number 1, since the byte-order mark is looked for only
// there. The TextPass is held by reference and must outlive the scanner.
class Scanner {
public:
    explicit Scanner(TextPass& pass) : pass_(pass) {}

    void Line(int number, const std::string& line) {
        number_ = number;
        IniLine parsed = lumora::ClassifyIniLine(line);
        if (number == 1 && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
            // The reader takes the mark as the line's first characters.
            const std::string_view rest = std::string_view(line).substr(kByteOrderMark.size());
            // The line is classified again without the mark to see what it would have been. Only a
            // header is lost to the mark, and then the line is finished.
            if (ByteOrderMark(line, lumora::ClassifyIniLine(rest))) {
                return;
            }
            // rest still points into line, so columns worked out from this result count the three
            // bytes of the mark.
            parsed = lumora::ClassifyIniLine(rest);
        }
        switch (parsed.kind) {
            case IniLineKind::Blank:
            case IniLineKind::Comment:
                break;
            case IniLineKind::Other:
                NotAnEntry(line);
                break;
            case IniLineKind::Header:
                Header(line, parsed);
                break;
            case IniLineKind::Entry:
                Entry(line, parsed);
                break;
        }
    }

    void End() { CloseBlock(); }

private:
    // A block of entries that the plug-in ignores as a whole: one finding for
    // the block, which learns how many entries it held when the block ends.
    struct IgnoredBlock {
        // An index rather than a reference, because findings grows while the block is open and may
        // move its elements.
        std::size_t finding = 0;
        std::size_t entries = 0;
        std::string ending;  // what follows the count in the message
    };

    Finding& Add(const CheckKind* kind, std::size_t column, std::size_t width, std::string message,
                 std::string note = {}) {
        // The returned reference holds only until the next finding is added.
        pass_.findings.push_back(
            Finding{kind, number_, column, width, std::move(message), std::move(note)});
        return pass_.findings.back();
    }

    // Call this right after Add: the block belongs to whichever finding is last in the list.
    void StartIgnoredBlock(std::string ending) {
        ignored_ = IgnoredBlock{pass_.findings.size() - 1, 0, std::move(ending)};
    }

    void CloseBlock() {
        if (ignored_) {
            Finding& finding = pass_.findings[ignored_->finding];
            // Add was given a message without an ending, and the count completes it, as in "...:
            // its 3 entries are ignored". The reset below makes a second call do nothing.
            finding.message += ignored_->entries == 0
                                   ? ": it holds no entries"
                                   : ": its " +
                                         Plural(ignored_->entries, "entry is", "entries are") +
                                         " ignored" + ignored_->ending;
        }
        ignored_.reset();
    }

    // True when the mark hides the header of line 1, so the line is done.
    bool ByteOrderMark(const std::string& line, const IniLine& unmarked) {
        const std::string save = "save the file as UTF-8 without a byte-order mark (or as ANSI)";
        if (unmarked.kind != IniLineKind::Header) {
            Add(Kind("byte-order-mark-harmless"), 0, kByteOrderMark.size(),
                "the file starts with a byte-order mark; it hides nothing here, but a section "
                "header on line 1 would not be seen",
                save);
            return false;
        }
        Add(Kind("byte-order-mark"), 0, line.size(),
            "a byte-order mark before `[" + Shown(unmarked.name) + "]` hides the header", save);
        // The reader stays outside any section, so the block's entries count
        // here, not as entries before the first header.
        section_.clear();
        // seenHeader_ stays false here, yet the entries that follow don't reach OutsideSection,
        // because Entry tests ignored_ first.
        StartIgnoredBlock("");
        return true;
    }

    void NotAnEntry(const std::string& line) {
        const std::string_view text = lumora::TrimIniLine(line);
        const std::size_t column = static_cast<std::size_t>(text.data() - line.data());
        const std::string_view word = text.substr(0, text.find_first_of(" \t"));
        std::string note = "comments start with `;` or `#`";
        // When the first word is a key of the open section, the line probably just lacks its
        // equals sign. If FontSize is such a key, `FontSize 20` gets the note "write `FontSize =
        // 20`".
        if (Contains(KeysOf(section_), word)) {
            note = "write `";
            note.append(word).append(" = ").append(
                Shown(lumora::TrimIniLine(text.substr(word.size()))));
            note += '`';
        }
        Add(Kind("not-an-entry"), column, text.size(),
            Ticked(text) + " is no entry (it has no `=`) and is skipped", note);
    }

    void Header(const std::string& line, const IniLine& header) {
        // The previous block has to be closed before a new one can start: StartIgnoredBlock
        // overwrites ignored_, and the old finding would be left without its count.
        CloseBlock();
        seenHeader_ = true;
        section_.assign(header.name);
        const std::string_view shownLine = lumora::TrimIniLine(line);
        const std::size_t column = OffsetIn(line, shownLine);
        const std::vector<std::string> sections = LoaderSections();
        // The name must match exactly. A missing bracket does no harm to the section when the name
        // still matches, so that case reports the header but starts no ignored block.
        if (Contains(sections, header.name)) {
            if (!header.closed) {
                Add(Kind("unclosed-header"), column, shownLine.size(),
                    "`[" + Shown(header.name) + "` has no `]`; the plug-in still opens [" +
                        section_ + "]",
                    "write `[" + section_ + "]`");
            }
            return;
        }
        const std::optional<std::string> meant = MeantSection(header.name, header.closed);
        if (meant) {
            const std::string why =
                !header.closed
                    ? "`[" + Shown(header.name) + "` has no `]`, so its section is named `" +
                          Shown(header.name) + "`, not [" + *meant + "]"
                    : "`[" + Shown(header.name) + "]` is not [" + *meant +
                          "]: section names must match exactly, letter case and blanks included";
            Add(Kind("section-name"), column, shownLine.size(), why, "write `[" + *meant + "]`");
        } else {
            Add(Kind("unknown-section"), column, shownLine.size(),
                "Lumora reads no section `[" + Shown(header.name) + "]`",
                "its sections are " + SectionList(sections, " and "));
        }
        // Either finding above covers the whole block, so its entries are counted instead of being
        // reported one by one as unknown keys.
        StartIgnoredBlock("");
    }

    void Entry(const std::string& line, const IniLine& entry) {
        const std::size_t keyColumn = OffsetIn(line, entry.name);
        // The order of these tests matters. An ignored block comes first, since it can also be
        // open before any header was seen, after a byte-order mark. Keys are looked up only once a
        // known section is open.
        if (ignored_) {
            ++ignored_->entries;
            return;
        }
        if (!seenHeader_) {
            OutsideSection(keyColumn, entry);
            return;
        }
        const std::vector<std::string> keys = KeysOf(section_);
        const std::string key(entry.name);
        if (Contains(keys, key)) {
            // The map covers the whole file, so a key is also a duplicate when its section is
            // opened a second time further down. Only the first entry is stored, as that is the
            // one the plug-in uses; overwriting it would make the value checks mark the wrong
            // line.
            const auto found = pass_.keyLines.find({section_, key});
            if (found == pass_.keyLines.end()) {
                pass_.keyLines[{section_, key}] = KeyLine{number_, OffsetIn(line, entry.value)};
            } else {
                Add(Kind("duplicate-key"), keyColumn, entry.name.size(),
                    "`" + key + "` is set again in [" + section_ + "]; this line is ignored",
                    "the plug-in uses line " + std::to_string(found->second.line) +
                        ", the first; remove one of them");
            }
            return;
        }
        UnknownKey(keyColumn, entry, keys);
    }

    void OutsideSection(std::size_t keyColumn, const IniLine& entry) {
        if (outside_) {
            ++outside_->entries;
            return;
        }
        const std::vector<std::string> sections = SectionsWithKey(entry.name);
        // The message waits for the count of entries, at the end.
        Add(Kind("outside-section"), keyColumn, entry.name.size(), Ticked(entry.name),
            sections.empty() ? "every entry belongs below the header of its section"
                             : "move it below " + SectionList(sections, " or "));
        // The count starts at 1 because the entry that caused the finding belongs to the block
        // itself; a block under a header starts at 0.
        outside_ = IgnoredBlock{pass_.findings.size() - 1, 1, ""};
    }

    void UnknownKey(std::size_t keyColumn, const IniLine& entry,
                    const std::vector<std::string>& keys) {
        const std::string shown = Shown(entry.name);
        // There is no name to mark, so the mark is one column wide. Returning here also keeps an
        // empty name out of the searches below.
        if (entry.name.empty()) {
            Add(Kind("unknown-key"), keyColumn, 1,
                "an entry without a key in [" + section_ + "] is ignored",
                "write the key before `=`");
            return;
        }
        std::size_t blankStart = 0;
        // This counts only if the key without its trailing blanks is one the section has;
        // otherwise the name goes on to the spelling checks.
        if (EndsInOtherBlank(entry.name, blankStart) &&
            Contains(keys, entry.name.substr(0, blankStart))) {
            const std::string real(entry.name.substr(0, blankStart));
            const std::string_view blanks = entry.name.substr(blankStart);
            // In a mixed run a tab is named first, then a no-break space.
            const std::string blank = blanks.find('\t') != std::string_view::npos ? "a tab"
                                      : blanks.find("\xC2\xA0") != std::string_view::npos
                                          ? "a no-break space"
                                          : "a blank other than a space";
            Add(Kind("blank-before-equals"), keyColumn + blankStart, blanks.size(),
                blank + " between `" + real + "` and `=` becomes part of the key, which [" +
                    section_ + "] then doesn't know; the line is ignored",
                "put only spaces between `" + real + "` and `=`");
            return;
        }
        // Another letter case first, then a key of another section, then a typo.
        const std::optional<std::string> meant = NearestName(entry.name, keys);
        std::string spelling;
        const std::vector<std::string> elsewhere = SectionsWithKey(entry.name, &spelling);
        std::string note = "README.txt lists the keys of [" + section_ + "]";
        // The exact comparison in Entry has already failed, so a distance of 0 leaves letter case
        // as the difference. A key that another section reads wins over a mere near miss in this
        // one.
        if (meant && EditDistance(entry.name, *meant) == 0) {
            note = "did you mean `" + *meant + "`? (letter case counts)";
        } else if (!elsewhere.empty()) {
            note = "`" + spelling + "` is read in " + SectionList(elsewhere, " and ");
        } else if (meant) {
            note = "did you mean `" + *meant + "`?";
        }
        Add(Kind("unknown-key"), keyColumn, entry.name.size(),
            "[" + section_ + "] has no key `" + shown + "`; the line is ignored", note);
    }

public:
    // Entries before the first header are told as one finding.
    void FinishOutside() {
        if (!outside_) {
            return;
        }
        Finding& finding = pass_.findings[outside_->finding];
        // One entry is already named in the message, so four entries read as "`Key` and 3 more
        // entries come before the first section header".
        const std::size_t more = outside_->entries - 1;
        finding.message +=
            more == 0 ? " comes before the first section header; the plug-in ignores it"
                      : " and " + Plural(more, "more entry", "more entries") +
                            " come before the first section header; the plug-in ignores them";
        if (more > 0) {
            // The first note could name the section of a single key, which needn't suit the other
            // entries, so it gives way to a general one.
            finding.note = "move them below the headers of their sections";
        }
        outside_.reset();
    }

private:
    TextPass& pass_;
    int number_ = 0;
    // Empty until the first header. It is also set to names the plug-in doesn't know, but the
    // entries below those go to ignored_.
    std::string section_;
    bool seenHeader_ = false;
    // Two separate blocks, because they end at different times: ignored_ closes at the next
    // header, while outside_ waits for FinishOutside and can still be pending when later headers
    // open blocks of their own.
    std::optional<IgnoredBlock> ignored_;
    std::optional<IgnoredBlock> outside_;
};

bool IsUtf16(std::string_view raw) {
    // Accepts the mark of either byte order.
    return raw.size() >= 2 &&
           ((raw[0] == '\xFF' && raw[1] == '\xFE') || (raw[0] == '\xFE' && raw[1] == '\xFF'));
}

void EndOfFileByte(const SettingsBytes& bytes, TextPass& pass) {
    const std::size_t at = *bytes.endOfFile;
    const std::string_view before = std::string_view(bytes.raw).substr(0, at);
    const int line = static_cast<int>(std::count(before.begin(), before.end(), '\n')) + 1;
    const std::size_t lineStart =
        before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    const std::string_view after = std::string_view(bytes.raw).substr(at + 1);
    const bool anythingAfter = after.find_first_not_of(" \t\r\n\x1A") != std::string_view::npos;
    // What holds anything after the byte: the rest of its line and the lines
    // below it, up to the last that isn't blank.
    const std::size_t lastText = after.find_last_not_of(" \t\r\n\x1A");
    const int lastLine =
        anythingAfter
            ? line + static_cast<int>(std::count(after.begin(), after.begin() + lastText, '\n'))
            : line;
    const std::string unread =
        lastLine == line ? "the rest of line " + std::to_string(line)
                         : "lines " + std::to_string(line) + " to " + std::to_string(lastLine);
    pass.findings.push_back(Finding{
        anythingAfter ? Kind("end-of-file-byte") : Kind("end-of-file-byte-harmless"), line,
        at - lineStart, 1,
        anythingAfter ? "a Ctrl-Z byte ends the file for the plug-in: it never reads " + unread
                      : "a Ctrl-Z byte ends the file; nothing but blanks follows it",
        anythingAfter ? "remove the Ctrl-Z byte (0x1A)" : ""});
}

}  // namespace

TextPass ScanText(const SettingsBytes& bytes) {
    TextPass pass;
    lumora::IniTextLines text{bytes.text};
    const lumora::IniLineSource lines = lumora::IniTextLineSource(text);
    std::string line;
    // The lines are kept even for a UTF-16 file, so the caller has them although the scan below is
    // skipped.
    while (lines.next(lines.state, line)) {
        pass.lines.push_back(line);
    }
    if (IsUtf16(bytes.raw)) {
        pass.findings.push_back(Finding{
            Kind("utf16"), 0, 0, 0,
            "the file is saved as UTF-16 (\"Unicode\"): the plug-in finds no section or key in it",
            "save it as UTF-8 or ANSI"});
        return pass;
    }
    Scanner scanner(pass);
    for (std::size_t i = 0; i < pass.lines.size(); ++i) {
        scanner.Line(static_cast<int>(i) + 1, pass.lines[i]);
    }
    scanner.End();
    scanner.FinishOutside();
    // Added last, as the scanned lines stop at that byte; this keeps the findings in line order.
    if (bytes.endOfFile) {
        EndOfFileByte(bytes, pass);
    }
    return pass;
}

}  // namespace check
