#pragma once
// When the editor writes a change, and which render it runs: portable, with
// the time handed in, so that the rules are tested without a clock.
//
// A dragged control (arrows, slider, list) writes at once and then at most
// every kWriteInterval while it moves, and its last value always gets
// written. Typed text waits for a pause, so that "120" is not written as "1"
// and "12" on the way. Every write is new settings to render; a newer one
// cancels the render in flight.
#include <chrono>

namespace preview {

using EditClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kWriteInterval{250};
inline constexpr std::chrono::milliseconds kTypingPause{600};

struct WritePacer {
    bool pending = false;
    bool typed = false;  // the pending change was typed
    EditClock::time_point lastChange{};
    EditClock::time_point lastWrite{};
};

void NoteChange(WritePacer& pacer, EditClock::time_point now, bool typed);

// The pending change is to be written now, typed or not (Enter was pressed).
void HurryWrite(WritePacer& pacer);

// True once when the pending change is due to be written; the caller writes it.
bool WriteDue(WritePacer& pacer, EditClock::time_point now);

// Renders by the settings they show: each write (or new scene, or frame size)
// is a new turn; the newest turn is rendered once, and a render of an older
// turn is cancelled.
struct RenderTurns {
    int latest = 0;   // the newest settings
    int tried = 0;    // the newest turn a render was started for
    int running = 0;  // the turn of the render in flight; 0 for none
};

enum class RenderAction {
    None,
    Start,            // nothing runs: start one for the latest turn
    CancelThenStart,  // the render in flight is of an older turn
};

void NewTurn(RenderTurns& turns);
RenderAction NextRenderAction(const RenderTurns& turns);
// The caller started a render for the latest turn (after cancelling the one
// in flight, when asked to).
void RenderStarted(RenderTurns& turns);
// The render in flight ended, shown or failed; a failed turn is not tried again.
void RenderEnded(RenderTurns& turns);

}  // namespace preview
