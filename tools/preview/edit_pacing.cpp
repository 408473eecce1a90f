/*
 * Decides from times and counters handed in when a change is written and which render runs; the
 * caller does both, then reports renders through RenderStarted and RenderEnded.
 */
#include "preview/edit_pacing.h"

namespace preview {

void NoteChange(WritePacer& pacer, EditClock::time_point now, bool typed) {
    pacer.pending = true;
    pacer.typed = typed;
    pacer.lastChange = now;
}

void HurryWrite(WritePacer& pacer) {
    pacer.typed = false;
    pacer.lastWrite = EditClock::time_point{};
}

bool WriteDue(WritePacer& pacer, EditClock::time_point now) {
    if (!pacer.pending) {
        return false;
    }
    // Typed text counts from the last change, so each keystroke restarts the wait; other changes
    // count from the last write, so steady dragging can't hold them back.
    const bool due = pacer.typed ? now - pacer.lastChange >= kTypingPause
                                 : now - pacer.lastWrite >= kWriteInterval;
    if (due) {
        pacer.pending = false;
        pacer.lastWrite = now;
    }
    return due;
}

void NewTurn(RenderTurns& turns) { ++turns.latest; }

RenderAction NextRenderAction(const RenderTurns& turns) {
    if (turns.tried == turns.latest) {
        return RenderAction::None;
    }
    return turns.running == 0 ? RenderAction::Start : RenderAction::CancelThenStart;
}

void RenderStarted(RenderTurns& turns) {
    turns.tried = turns.latest;
    turns.running = turns.latest;
}

void RenderEnded(RenderTurns& turns) { turns.running = 0; }

}  // namespace preview
