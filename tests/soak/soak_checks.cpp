/*
 * Judges one frame of a soak run by comparing what the overlay did with what the simulated world
 * called for. BeforeFrame empties the fakes' call records and saves the overlay's global state;
 * the frame runs; CheckFrame then goes through the recorded calls and the changed globals and
 * returns the first broken rule, or an empty text. Results pass from check to check: whether the
 * sprite pass ran and how many vehicles were in range decide which popups are right, and the
 * spawns allowed decide which allocations are. CheckState must be the same object from frame to
 * frame, since it remembers which objects were told of a loss.
 */
#include "soak/soak_checks.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "plugin/frame_driver.h"
#include "popups/popup_pass.h"
#include "popups/popup_text.h"
#include "settings/settings.h"
#include "support/fake_d3dx.h"

namespace lumora::soak {
namespace {

using test::D3dxCall;
using test::D3dxMethod;
using test::DeviceCall;
using test::DeviceMethod;

// Collects the first broken rule of a frame.
class Verdict {
public:
    // Notes the rule as broken when ok is false; the detail is only built
    // then.
    template <typename Detail>
    void Expect(bool ok, const char* rule, const Detail& detail) {
        // Later failures are dropped, as they often follow from the first. Expect doesn't stop its
        // caller, so a check whose next steps depend on the rule has to return by itself.
        if (ok || !failure_.empty()) {
            return;
        }
        std::ostringstream text;
        text << rule << ": ";
        detail(text);
        failure_ = text.str();
    }
    void Expect(bool ok, const char* rule) {
        Expect(ok, rule, [](std::ostream&) {});
    }
    const std::string& Failure() const { return failure_; }

private:
    // Empty while no rule is broken. A noted failure holds at least its rule and a colon, so
    // emptiness also serves as the flag.
    std::string failure_;
};

// Direct3D 9 reports the first while the device can't be reset yet and the second once it can;
// neither allows drawing.
bool IsLost(HRESULT level) { return level == D3DERR_DEVICELOST || level == D3DERR_DEVICENOTRESET; }

// The health beside a null vehicle is ignored, because an empty slot's number means nothing.
bool SameEntry(const VehicleHealthEntry& a, const VehicleHealthEntry& b) {
    return a.vehicle == b.vehicle && (a.vehicle == nullptr || a.health == b.health);
}

// Every field but the age, which the pass advances.
bool SamePopupBesidesAge(const Popup& a, Popup b) {
    // b is a copy, so its age can be overwritten and the type's own comparison used for the rest.
    b.age = a.age;
    return a == b;
}

// The device: asked once, first; every pass inside one state block that is
// applied and released; nothing else on a lost device, nothing at all on
// the device the game doesn't use.
void CheckDevice(SoakWorld& world, const FrameFacts& facts, Verdict& v) {
    // The other device must stay silent in every frame, whether or not the overlay ran.
    v.Expect(OtherDevice(world).Calls().empty(), "a device the game no longer uses was called");
    const std::vector<DeviceCall>& calls = CurrentDevice(world).Calls();
    if (!facts.ran) {
        v.Expect(calls.empty(), "the device was called in a frame without a device or player",
                 [&](std::ostream& o) { o << calls.size() << " calls"; });
        return;
    }
    // The emptiness test comes first because front() needs at least one call.
    v.Expect(!calls.empty() && calls.front().method == DeviceMethod::TestCooperativeLevel,
             "the frame didn't start by asking the device");
    int questions = 0;
    int blocks = 0;
    // The state block created and not yet released, or null between blocks.
    const void* open = nullptr;
    for (const DeviceCall& call : calls) {
        switch (call.method) {
            case DeviceMethod::TestCooperativeLevel:
                ++questions;
                break;
            case DeviceMethod::CreateStateBlock:
                v.Expect(open == nullptr, "a state block was created inside another");
                // A failed creation records null, so nothing counts as open and any drawing after
                // it breaks the rule in the default case.
                open = call.pointer;
                blocks += call.pointer != nullptr ? 1 : 0;
                break;
            case DeviceMethod::StateBlockApply:
                v.Expect(open != nullptr && call.pointer == open,
                         "a state block was applied that wasn't the open one");
                break;
            case DeviceMethod::StateBlockRelease:
                v.Expect(open != nullptr && call.pointer == open,
                         "a state block was released that wasn't the open one");
                open = nullptr;
                break;
            default:
                // Any method not named above counts as drawing, so a newly recorded one is held to
                // this rule until it gets a case of its own.
                v.Expect(open != nullptr, "the device was drawn on outside a state block");
                break;
        }
    }
    v.Expect(questions == 1, "the device wasn't asked exactly once",
             [&](std::ostream& o) { o << questions << " times"; });
    // The walk sees only this frame's calls; the device's own count also shows a block still alive
    // from an earlier one.
    v.Expect(open == nullptr && CurrentDevice(world).LiveStateBlocks() == 0,
             "a state block was left unreleased");
    v.Expect(blocks <= 2, "more than two state blocks in a frame",
             [&](std::ostream& o) { o << blocks; });
    // With the first-call rule above, a single call on a lost device can only be the question.
    v.Expect(!IsLost(world.frame.level) || calls.size() == 1,
             "a lost device got more than the question",
             [&](std::ostream& o) { o << calls.size() << " calls"; });
}

// D3DX: at most one sprite batch, begun and ended; text and transforms only
// inside it; objects told of a loss once, reset once, and never drawn
// through in between; after a frame on a lost device every popup object has
// let go.
void CheckD3dx(SoakWorld& world, FrameFacts& facts, CheckState& state, bool& passRan, Verdict& v) {
    const test::FakeD3dxState& d3dx = test::FakeD3dx();
    v.Expect(facts.ran || d3dx.calls.empty(), "D3DX was called in a frame that didn't run");
    // The sprite whose batch is open, or null. Comparing each call's object with it also catches
    // the use of a different sprite.
    const void* batch = nullptr;
    int begins = 0;
    int texts = 0;
    for (const D3dxCall& call : d3dx.calls) {
        // Looked up before the switch changes the set, so each case judges the state the object
        // was in when the call came.
        const bool lost = state.lostObjects.count(call.object) != 0;
        switch (call.method) {
            case D3dxMethod::FontOnLostDevice:
            case D3dxMethod::SpriteOnLostDevice:
                v.Expect(!lost, "an object was told of the same loss twice");
                state.lostObjects.insert(call.object);
                break;
            case D3dxMethod::FontOnResetDevice:
            case D3dxMethod::SpriteOnResetDevice:
                v.Expect(lost, "an object was told of a reset without a loss");
                state.lostObjects.erase(call.object);
                break;
            case D3dxMethod::FontRelease:
            case D3dxMethod::SpriteRelease:
                v.Expect(batch == nullptr, "an object was released inside the sprite batch");
                // A released object is forgotten, or a new one made at the same address would seem
                // lost from the start.
                state.lostObjects.erase(call.object);
                break;
            case D3dxMethod::SpriteBegin:
                v.Expect(batch == nullptr, "the sprite batch was begun twice");
                v.Expect(!lost, "a sprite that let go of its device resources was begun");
                v.Expect(call.flags == (D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE),
                         "the sprite batch was begun with other flags");
                batch = call.object;
                ++begins;
                break;
            case D3dxMethod::SpriteSetTransform:
                v.Expect(batch != nullptr && call.object == batch,
                         "a transform was set outside the sprite batch");
                break;
            case D3dxMethod::FontDrawText:
                ++texts;
                v.Expect(batch != nullptr && call.sprite == batch,
                         "text was drawn outside the sprite batch");
                v.Expect(!lost, "text was drawn through a font that let go of its resources");
                break;
            case D3dxMethod::FontDrawTextIntoOwnSprite:
                // Laid out only: it reaches the screen as sprite draws.
                ++texts;
                v.Expect(!lost, "text was laid out by a font that let go of its resources");
                // Counts the texts laid out while the real batch is open, for the caller's facts.
                facts.textsReplayed += batch != nullptr ? 1 : 0;
                break;
            case D3dxMethod::SpriteDraw:
                v.Expect(batch != nullptr && call.object == batch,
                         "a glyph was drawn outside the sprite batch");
                break;
            case D3dxMethod::SpriteGetTransform:
            case D3dxMethod::SpriteSetWorldView:
            case D3dxMethod::SpriteFlush:
                v.Expect(false, "the sprite was asked for what the overlay never uses");
                break;
            case D3dxMethod::SpriteEnd:
                v.Expect(batch != nullptr && call.object == batch,
                         "a sprite batch was ended that wasn't begun");
                batch = nullptr;
                break;
        }
    }
    v.Expect(d3dx.strayDraws == 0, "a glyph was drawn outside the sprite batch");
    // A pass without all three objects draws nothing, and a font laying text
    // out through a sprite of its own would draw it.
    const bool allMade =
        PopupFont.font != nullptr && VehiclePopupFont.font != nullptr && PopupSprite != nullptr;
    // Creation can fail for any of the three, and then a frame must lay out no text at all.
    v.Expect(allMade || texts == 0, "text was laid out in a frame without all popup objects",
             [&](std::ostream& o) { o << texts << " texts"; });
    facts.glyphDraws = d3dx.draws;
    // No recording of glyphs outlives its frame: the font's pages are its own again.
    for (const ID3DXFont* font : {PopupFont.font, VehiclePopupFont.font}) {
        // The cast holds only because the fonts in this run are the fake kind. One reference is
        // the font's own; a second means something still holds the page after the frame.
        if (font != nullptr) {
            for (const test::FakeTexture& page : static_cast<const test::FakeFont*>(font)->pages) {
                v.Expect(page.references == 1, "a glyph page was held past its frame");
            }
        }
    }
    v.Expect(batch == nullptr, "the sprite batch was left open");
    v.Expect(begins <= 1, "more than one sprite batch in a frame");
    v.Expect(d3dx.LiveObjects() <= 3, "more than three D3DX objects alive",
             [&](std::ostream& o) { o << d3dx.LiveObjects(); });
    // The set outlives the frame, so an object told of the loss in an earlier frame still passes
    // while the device stays lost. A null pointer passes because there is nothing to let go of.
    if (facts.ran && IsLost(world.frame.level)) {
        for (const void* object : {static_cast<const void*>(PopupFont.font),
                                   static_cast<const void*>(VehiclePopupFont.font),
                                   static_cast<const void*>(PopupSprite)}) {
            v.Expect(object == nullptr || state.lostObjects.count(object) != 0,
                     "a popup object kept its device resources through a loss");
        }
    }
    // One begun batch is taken as proof that the popup pass ran, and CheckPopups then expects
    // ageing and removal.
    passRan = begins == 1;
}

// Gives the number of vehicles the poll found in range. Where the poll ran,
// the table holds exactly those, each with its health as the world set it;
// where it didn't, the table is as it was.
std::size_t CheckVehicles(SoakWorld& world, const FrameBefore& before, const FrameFacts& facts,
                          Verdict& v) {
    const std::vector<VehicleHealthEntry>& table = LastHealth.slots;
    // The poll needs a frame that ran, the vehicle switch on and a pool that can be read. If one
    // is lacking, the table must equal the saved copy, slot by slot.
    const bool polled = facts.ran && VehiclePopupSettings.Enabled && world.frame.poolUsable;
    if (!polled) {
        v.Expect(std::equal(table.begin(), table.end(), before.vehicleTable.begin(),
                            before.vehicleTable.end(), SameEntry),
                 "the vehicle table changed without a poll");
        return 0;
    }
    // The table may be larger than the pool, for example after the pool has shrunk; the slots
    // beyond it must then be empty.
    v.Expect(table.size() >= static_cast<std::size_t>(world.slotCount),
             "the vehicle table is smaller than the pool",
             [&](std::ostream& o) { o << table.size() << " < " << world.slotCount; });
    v.Expect(SeenThisFrame.size() == table.size(),
             "the seen-this-frame table doesn't match the vehicle table");
    const float maxDist = VehiclePopupSettings.MaxDist;
    std::size_t inRange = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Starts as an empty entry and is filled only for a vehicle that should be seen, so stale
        // entries fail as well as missing ones.
        VehicleHealthEntry expected;
        const auto slot = static_cast<std::int32_t>(i);
        if (slot < world.slotCount) {
            const SlotState& s = world.slots[i];
            const Vehicle* vehicle = world.host.PoolVehicle(slot);
            // Squares are compared to avoid a root: a range of 40 allows up to 1600. Written as
            // not greater, so a NaN distance counts as in range; turning it into a plain
            // less-or-equal would change that.
            if (!s.empty && vehicle != world.playerVehicle &&
                !(DistanceSquared(s.position, world.camera) > maxDist * maxDist)) {
                expected = {vehicle, s.health};
                ++inRange;
            }
        }
        v.Expect(SameEntry(table[i], expected), "the vehicle table is wrong", [&](std::ostream& o) {
            o << "slot " << i << " holds (" << table[i].vehicle << ", " << table[i].health
              << "), expected (" << expected.vehicle << ", " << expected.health << ")";
        });
    }
    return inRange;
}

void CheckTarget(SoakWorld& world, const FrameFacts& facts, Verdict& v) {
    if (!facts.ran) {
        return;
    }
    const Entity* target = world.target;
    // The player as their own target counts as no target.
    if (target == nullptr || target == world.player) {
        v.Expect(TargetTracker.lastTarget == nullptr, "a target is tracked while there is none");
        return;
    }
    // The cast takes for granted that the world offers only peds as targets.
    const float health = PedHealth(static_cast<const Ped*>(target));
    v.Expect(TargetTracker.lastTarget == target && TargetTracker.prevHealth == health,
             "the target tracker doesn't hold the target's health",
             [&](std::ostream& o) { o << TargetTracker.prevHealth << " vs " << health; });
}

// The list after a frame: the popups that were alive and not expired, in
// their order, each aged by the frame time when the pass ran; then the
// frame's spawns, no more than the frame's damage could make, vehicles'
// first and the target's last.
void CheckPopups(SoakWorld& world, const FrameBefore& before, bool passRan,
                 std::size_t vehiclesInRange, FrameFacts& facts, Verdict& v) {
    // Uses the clock sample saved before the frame, because the frame moves the global one.
    const float frameMs = facts.ran ? FrameTimeMs(before.prevTimeMs, world.clockMs) : 0.0f;
    std::size_t kept = 0;
    for (const Popup& old : before.popups) {
        // Expiry is judged by the age before the frame, so a popup that passes its limit during
        // this one stays until the next pass. If A had expired and B and C had not, the list must
        // start with B, C and kept ends at 2.
        if (passRan && IsPopupExpired(old)) {
            continue;
        }
        // The size is tested first, since the list may be shorter than expected. The age is
        // compared exactly, so it has to come from the same single addition as in the pass.
        const bool inPlace = kept < PopupList.size() && SamePopupBesidesAge(PopupList[kept], old) &&
                             PopupList[kept].age == (passRan ? old.age + frameMs : old.age);
        v.Expect(inPlace, "a live popup was lost, moved or changed",
                 [&](std::ostream& o) { o << "popup " << kept << " of " << PopupList.size(); });
        // Once one popup is out of place the later positions mean nothing.
        if (!inPlace) {
            return;
        }
        ++kept;
    }
    // Can't wrap below zero: kept grows only for a popup found inside the list.
    const std::size_t spawned = PopupList.size() - kept;
    // One for the target and one for each vehicle in range. Three vehicles allow four popups, and
    // none are allowed with damage popups off.
    const std::size_t allowed = facts.ran && DamagePopupSettings.Enabled ? 1 + vehiclesInRange : 0;
    v.Expect(spawned <= allowed, "more popups than the frame's damage allows",
             [&](std::ostream& o) { o << spawned << " > " << allowed; });
    for (std::size_t i = kept; i < PopupList.size(); ++i) {
        const Popup& p = PopupList[i];
        // Spawning comes before the pass, so a new popup has already been aged by this frame's
        // time when the pass ran.
        v.Expect(p.age == (passRan ? frameMs : 0.0f), "a new popup has the wrong age",
                 [&](std::ostream& o) { o << p.age; });
        v.Expect(p.amount > 0.0f, "a popup shows no damage");
        v.Expect(p.vehicle || i + 1 == PopupList.size(),
                 "the target's popup isn't the frame's last");
        v.Expect(!p.vehicle || p.color == VehiclePopupSettings.Color,
                 "a vehicle popup has another colour");
    }
    if (passRan) {
        // fmax turns a negative or NaN duration into 0. A duration of 1200 gives a bound of 1400
        // ms, a negative one 200.
        const float bound = std::fmax(DamagePopupSettings.DurationMs, 0.0f) + 200.0f;
        for (const Popup& p : PopupList) {
            v.Expect(p.age <= bound, "a popup outlived its duration",
                     [&](std::ostream& o) { o << p.age << " ms"; });
        }
    }
    v.Expect(PopupList.capacity() >= kPopupListCapacity, "the popup list lost its reserved room");
    facts.spawned = spawned;
    facts.allowedSpawns = allowed;
}

// A warm frame (fonts made, tables and lists big enough) allocates nothing;
// the others may allocate what they grew.
void CheckAllocations(SoakWorld& world, const FrameBefore& before, long allocations,
                      FrameFacts& facts, Verdict& v) {
    // Growth is recognised by comparing counts and capacities with those saved before the frame.
    // The fakes' call records are included because their growth is counted along with the
    // overlay's own.
    const test::FakeD3dxState& d3dx = test::FakeD3dx();
    const bool madeObjects = d3dx.fontCreations != before.fontCreations ||
                             d3dx.spriteCreations != before.spriteCreations;
    const bool popupsGrew = PopupList.capacity() != before.popupCapacity;
    const bool tableGrew = LastHealth.slots.size() != before.vehicleTable.size();
    const bool logsGrew = d3dx.calls.capacity() != before.d3dxCallCapacity ||
                          CurrentDevice(world).Calls().capacity() != before.deviceCallCapacity;
    facts.allocations = allocations;
    facts.warm = !madeObjects && !popupsGrew && !tableGrew && !logsGrew;
    // A frame that makes fonts or a sprite has no limit, so the rules below cover only frames that
    // reuse them.
    if (madeObjects) {
        return;
    }
    // One for the popup list, two for the vehicle table and the seen table that shares its size,
    // and two for the two call records. If popups and tables both grew, three are allowed.
    const long allowed = (popupsGrew ? 1 : 0) + (tableGrew ? 2 : 0) + (logsGrew ? 2 : 0);
    v.Expect(allocations <= allowed, "a frame allocated", [&](std::ostream& o) {
        o << allocations << " allocations with " << PopupList.size() << " popups alive";
    });
    // Growth is justified only if the popups alive before plus the allowed spawns exceed the old
    // room. With room for 64, 63 alive and 2 allowed may grow; 60 alive and 2 allowed may not.
    v.Expect(!popupsGrew || (before.popupCapacity >= kPopupListCapacity &&
                             before.popups.size() + facts.allowedSpawns > before.popupCapacity),
             "the popup list grew before its reserved room was full", [&](std::ostream& o) {
                 o << before.popups.size() << " popups in room for " << before.popupCapacity;
             });
}

}  // namespace

// Has to run right before each frame, since CheckFrame takes everything recorded after it as that
// frame's doing. All devices are emptied, including the unused one, which must then stay empty.
void BeforeFrame(SoakWorld& world, FrameBefore& before) {
    for (test::RecordingDevice& device : world.devices) {
        device.ClearCalls();
    }
    // Clearing a vector keeps its capacity, so a record that was large enough before needs no
    // allocation in the coming frame.
    test::FakeD3dx().calls.clear();
    test::FakeD3dx().draws = 0;
    test::FakeD3dx().strayDraws = 0;
    // These copies may allocate, so counting the frame's allocations must start after this
    // function returns.
    before.popups = PopupList;
    before.vehicleTable = LastHealth.slots;
    before.prevTimeMs = prevTimeMs;
    before.fontCreations = test::FakeD3dx().fontCreations;
    before.spriteCreations = test::FakeD3dx().spriteCreations;
    // Taken from the list itself, because a copy doesn't keep the original's capacity.
    before.popupCapacity = PopupList.capacity();
    before.d3dxCallCapacity = test::FakeD3dx().calls.capacity();
    before.deviceCallCapacity = CurrentDevice(world).Calls().capacity();
}

std::string CheckFrame(SoakWorld& world, const FrameBefore& before, long allocations,
                       CheckState& state, FrameFacts& facts) {
    Verdict v;
    // Facts left from the frame before are wiped, since some checks return early and would leave
    // old numbers standing.
    facts = FrameFacts{};
    facts.ran = world.frame.devicePresent && world.frame.playerPresent;
    CheckDevice(world, facts, v);
    bool passRan = false;
    // Must come before CheckPopups, which needs passRan, just as CheckVehicles must for its count.
    CheckD3dx(world, facts, state, passRan, v);
    const std::size_t inRange = CheckVehicles(world, before, facts, v);
    CheckTarget(world, facts, v);
    CheckPopups(world, before, passRan, inRange, facts, v);
    // Comes after CheckPopups, which sets the allowed spawns read here; before that they would be
    // 0.
    CheckAllocations(world, before, allocations, facts, v);
    // If a skipped frame moved the sample, the time it took would be missing from the next frame's
    // ageing.
    v.Expect(facts.ran || prevTimeMs == before.prevTimeMs,
             "the clock sample moved in a frame that didn't run");
    return v.Failure();
}

}  // namespace lumora::soak
