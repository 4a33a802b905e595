// Key operations over a whole figure and its key summary.
#include "engine/actors/Actor.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Prop.h"
#include "engine/scene/Scene.h"

void Figure::ReduceKeys(int32_t fromFrame, int32_t toFrame) {
    if (!actors) return;
    for (int32_t i = 1; i <= actors->Count(); ++i)
        if (auto* a = static_cast<Actor*>(actors->GetAt(i))) a->ReduceKeysInRange(fromFrame, toFrame);
}

void Figure::ResampleKeys(int32_t fromFrame, int32_t toFrame, int32_t step) {
    if (!actors) return;
    for (int32_t i = 1; i <= actors->Count(); ++i)
        if (auto* a = static_cast<Actor*>(actors->GetAt(i))) a->ResampleKeysInRange(fromFrame, toFrame, step);
}

// The stale flag set here stays up until RebuildKeySummary clears it.
void Figure::MarkKeysChanged() {
    figureFlags |= kFigureKeysStale;
    if (scene) scene->SetChangeFlag01();
}

void Figure::RebuildKeySummary() {
    KeyTrack* summary = keySummaryProp ? keySummaryProp->keyTrack : nullptr;
    if (summary && actors) {
        // The first key stays and the rest are gathered anew, so frames whose keys have since been
        // deleted drop out.
        summary->KeepFirstKeyOnly();
        for (int32_t i = 1; i <= actors->Count(); ++i) {
            auto* a = static_cast<Actor*>(actors->GetAt(i));
            KeyTrack* track = a ? a->keyTrack : nullptr;
            if (!track) continue;
            int32_t asked = 0;
            // Each step answers a later frame, or the frame it was asked from.
            for (int32_t f = track->NextKeyFrame(0); f > asked; f = track->NextKeyFrame(f)) {
                summary->AddKey(f);
                const int32_t s = summary->IndexOfFrame(f);
                const int32_t k = track->IndexOfFrame(f);
                if (s >= 0 && k >= 0) {
                    // Where several actors share a key frame, the last one in the list decides the
                    // summary's flags and value.
                    summary->SetKeyInterp(s, track->KeyFlags(k));
                    summary->SetKeySl(s, track->SlAt(f));
                }
                asked = f;
            }
        }
    }
    // Cleared even when there is no summary track to fill.
    figureFlags &= ~kFigureKeysStale;
}
