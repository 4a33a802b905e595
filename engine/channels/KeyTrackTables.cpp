// The value-table operations of KeyTrack: the caller puts the wanted values
// at the key frames of a table with one entry per frame (tableFrameCount
// entries) and the track fills the frames between keys by the interpolation
// of the key that starts each run: a SplineCurve through the keys of a
// spline run (each frame with the tension sl there), a straight line for
// linear keys, a held value for constant keys, and the last key's entry
// after the last key. Frame -1 asks a fill for every frame strictly between
// its keys, any other frame for that entry alone. Entries outside the table
// are never touched.
#include <cstring>

#include "engine/channels/KeyTrack.h"
#include "engine/channels/SplineCurve.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr int32_t kWholeRun = -1;
constexpr int32_t kMaxFillDepth = 8;  // RecomputeFrame inside a spline fill

// The run that starts at key i ends at the returned key.
int32_t RunEnd(const KeyFrame* keys, int32_t count, int32_t i) {
    const uint32_t startFlags = keys[i].flags;
    int32_t j = i + 1;
    auto continues = [&](uint32_t f) {
        if (startFlags & kKeySpline) return (f & kKeySpline) && !(f & kKeyBreak);
        if (startFlags & kKeyLinear) return (f & kKeyLinear) != 0;
        if (startFlags & kKeyConstant) return (f & kKeyConstant) != 0;
        return false;
    };
    while (j < count - 1 && continues(keys[j].flags)) ++j;
    return j;
}

}  // namespace

void KeyTrack::FillRunAt(int32_t first, int32_t last, float* table, int32_t frame) {
    const uint32_t f = keys[first].flags;
    if (f & kKeySpline)
        FillSplineSegment(first, last, table, frame);
    else if (f & kKeyLinear)
        FillLinearSegment(first, last, table, frame);
    else if (f & kKeyConstant)
        FillConstantSegment(first, last, table, frame);
}

// Every run from key 0; with onlyRunOf >= 0 just the run holding that frame.
void KeyTrack::FillRuns(float* table, int32_t frame, int32_t onlyRunOf) {
    int32_t i = 0;
    while (i < count - 1) {
        const int32_t j = RunEnd(keys, count, i);
        if (onlyRunOf < 0)
            FillRunAt(i, j, table, frame);
        else if (keys[i].frame < onlyRunOf && onlyRunOf < keys[j].frame) {
            FillRunAt(i, j, table, frame);
            return;
        }
        i = j;
    }
}

void KeyTrack::ComputeValueTable(float* table) {
    if (!table || tableFrameCount <= 1) return;
    FitToFrameCount(tableFrameCount);
    if (count == 0 || keys[count - 1].frame >= tableFrameCount) return;
    const int32_t frames = tableFrameCount;
    if (KeyTrackLoopInterpolation() && count > 1 && count <= INT32_MAX / 3 && frames <= INT32_MAX / 3) {
        // Three copies of the keys and the table, so the middle copy wraps
        // smoothly from the last frame to the first.
        KeyFrame* tripled = DynArray::CreateWithGrowStepOf<KeyFrame>(3 * count, 0);
        float* wide = DynArray::CreateWithGrowStepOf<float>(3 * frames, 0);
        if (tripled && wide) {
            for (int32_t copy = 0; copy < 3; ++copy) {
                for (int32_t k = 0; k < count; ++k) {
                    tripled[copy * count + k] = keys[k];
                    tripled[copy * count + k].frame = keys[k].frame + copy * frames;
                }
                std::memcpy(wide + copy * frames, table, sizeof(float) * static_cast<size_t>(frames));
            }
            KeyFrame* kept = keys;
            const int32_t keptCount = count;
            keys = tripled;
            count = 3 * keptCount;
            tableFrameCount = 3 * frames;
            FillAfterLastKey(wide);
            FillRuns(wide, kWholeRun, -1);
            keys = kept;
            count = keptCount;
            tableFrameCount = frames;
            std::memcpy(table, wide + frames, sizeof(float) * static_cast<size_t>(frames));
            DynArray::Free(tripled);
            DynArray::Free(wide);
            return;
        }
        if (tripled) DynArray::Free(tripled);
        if (wide) DynArray::Free(wide);
    }
    FillAfterLastKey(table);
    FillRuns(table, kWholeRun, -1);
}

void KeyTrack::BakeValues(float* table, int32_t frameCount, float min, float max, bool clampMin, bool clampMax) {
    if (!table || frameCount < 1) return;
    tableFrameCount = frameCount;
    ComputeValueTable(table);
    for (int32_t f = 0; f < frameCount; ++f) {
        if (clampMin && table[f] < min) table[f] = min;
        if (clampMax && table[f] > max) table[f] = max;
    }
}

void KeyTrack::FillAfterLastKey(float* table) {
    if (!table || count == 0) return;
    const int32_t last = keys[count - 1].frame;
    if (!InTable(last)) return;
    for (int32_t f = last + 1; f < tableFrameCount; ++f) table[f] = table[last];
}

void KeyTrack::FillLinearSegment(int32_t first, int32_t last, float* table, int32_t frame) {
    if (!table || first < 0 || last >= count) return;
    for (int32_t k = first; k < last; ++k) {
        const int32_t a = keys[k].frame, b = keys[k + 1].frame;
        if (a >= b) continue;
        if (!InTable(a) || !InTable(b)) return;
        if (frame == a || frame == b) return;
        const float step = (table[b] - table[a]) / static_cast<float>(b - a);
        if (frame == kWholeRun) {
            for (int32_t f = a + 1; f < b; ++f) table[f] = table[f - 1] + step;
        } else if (a < frame && frame < b) {
            table[frame] = table[a] + static_cast<float>(frame - a) * step;
        }
    }
}

void KeyTrack::FillConstantSegment(int32_t first, int32_t last, float* table, int32_t frame) {
    if (!table || first < 0 || last >= count) return;
    for (int32_t k = first; k < last; ++k) {
        const int32_t a = keys[k].frame, b = keys[k + 1].frame;
        if (a >= b) continue;
        if (!InTable(a) || !InTable(b)) return;
        if (frame == a || frame == b) return;
        if (frame == kWholeRun) {
            for (int32_t f = a + 1; f < b; ++f) table[f] = table[a];
        } else if (a <= frame && frame < b) {
            table[frame] = table[a];
        }
    }
}

void KeyTrack::FillWithCurrentFrame(int32_t /*first*/, int32_t /*last*/, float* table, int32_t frame) {
    const MovieInfo* movie = CurrentMovieInfo();
    if (!table || !movie) return;
    const int32_t current = static_cast<int32_t>(movie->GetCurrentFrame());
    if (!InTable(current)) return;
    if (frame == kWholeRun) {
        const float value = table[current];
        for (int32_t f = 0; f < tableFrameCount; ++f) table[f] = value;
    } else if (InTable(frame)) {
        table[frame] = table[current];
    }
}

void KeyTrack::FillSplineSegment(int32_t first, int32_t last, float* table, int32_t frame) {
    if (!table || first < 0 || last >= count || first >= last) return;
    const int32_t a = keys[first].frame, b = keys[last].frame;
    if (frame == a || frame == b || !InTable(a) || !InTable(b)) return;
    // The curve reaches one frame past each end for a smooth join.
    const int32_t s = a > 0 && !(keys[first].flags & kKeyBreak) ? a - 1 : a;
    const int32_t e = b != tableFrameCount - 1 && !(keys[last].flags & kKeyBreak) ? b + 1 : b;
    if (last == first + 1 && s == a && e == b) {
        FillLinearSegment(first, last, table, kWholeRun);
        return;
    }
    if (fillDepth >= kMaxFillDepth) return;
    ++fillDepth;
    if (s != a) RecomputeFrame(table, s);
    if (e != b) RecomputeFrame(table, e);
    --fillDepth;
    SplineCurve curve(static_cast<float>(s), table[s], static_cast<float>(e), table[e], 0.0f);
    if (s != a) curve.InsertKey(static_cast<float>(a), table[a], false);
    for (int32_t k = first + 1; k < last; ++k)
        curve.InsertKey(static_cast<float>(keys[k].frame), table[keys[k].frame], false);
    if (e != b) curve.InsertKey(static_cast<float>(b), table[b], false);
    curve.Recompute();
    if (curve.GetKeyCount() < 2) return;
    int32_t k = first + 1;  // next inner key
    for (int32_t f = a + 1; f < b; ++f) {
        while (k < last && keys[k].frame < f) ++k;
        if (k < last && keys[k].frame == f) continue;
        if (frame != kWholeRun && f != frame) continue;
        table[f] = static_cast<float>(curve.EvaluateWithTension(static_cast<float>(f), SlAt(f)));
    }
}

void KeyTrack::RecomputeFrame(float* table, int32_t frame) {
    if (!table || tableFrameCount == 1 || count == 0 || !InTable(frame)) return;
    const int32_t last = keys[count - 1].frame;
    if (frame > last) {
        if (InTable(last)) table[frame] = table[last];
        return;
    }
    if (IndexOfFrame(frame) >= 0) return;
    FillRuns(table, frame, frame);
}

void KeyTrack::RetimeTable(float* table, int32_t a, int32_t b, int32_t c, int32_t d) {
    if (!table || a < 0 || b < 0 || c < 0 || d < 0 || b < a || d < c) return;
    const int32_t top = b > d ? b : d;
    if (top >= tableFrameCount) return;  // the work copy spans 0..max(b, d)
    if (count > 0 && keys[count - 1].frame > a) AddKey(a);
    if (count > 0 && keys[count - 1].frame > b) AddKey(b);
    float* copy = DynArray::CreateWithGrowStepOf<float>(top + 1, 0);
    if (!copy) return;
    std::memcpy(copy, table, sizeof(float) * static_cast<size_t>(top + 1));
    for (int32_t k = 0; k < count; ++k) {
        const int32_t f = keys[k].frame;
        if (f < a || f > b) continue;
        const double t = a == b ? 0.0 : static_cast<double>(f - a) / static_cast<double>(b - a);
        int32_t g = static_cast<int32_t>(static_cast<double>(c) + static_cast<double>(d - c) * t + 0.49);
        if (g > top) g = top;
        copy[g] = table[f];
    }
    std::memcpy(table, copy, sizeof(float) * static_cast<size_t>(top + 1));
    DynArray::Free(copy);
}

// One entry from a Catmull-Rom cubic over the entries at the keys i - 1 ..
// i + 2; toEnd runs from the last key i to the last movie frame.
void KeyTrack::CatmullRomAt(float* table, int32_t index, int32_t frame, bool toEnd) {
    if (!table || index < 0 || index >= count || !InTable(frame)) return;
    auto entry = [&](int32_t k) { return table[keys[k].frame]; };
    for (int32_t k = index - 1; k <= index + 2; ++k)
        if (k >= 0 && k < count && !InTable(keys[k].frame)) return;
    const float p1 = entry(index);
    float p0 = 0.0f, p2 = 0.0f, p3 = 0.0f, u = 0.0f;
    if (!toEnd) {
        if (index + 1 >= count) return;
        p2 = entry(index + 1);
        p0 = index > 0 ? entry(index - 1) : 2.0f * p1 - p2;
        p3 = index + 2 < count ? entry(index + 2) : 2.0f * p2 - p1;
        u = static_cast<float>(frame - keys[index].frame) /
            static_cast<float>(keys[index + 1].frame - keys[index].frame);
    } else {
        // A last key at the last movie frame or beyond has no segment.
        const int32_t span = KeyTrackMovieFrameCount() - keys[index].frame - 1;
        if (span <= 0) return;
        u = static_cast<float>(frame - keys[index].frame) / static_cast<float>(span);
        p2 = p1;
        p3 = p1;
        if (KeyTrackLoopInterpolation()) {
            p2 = table[0];
            p3 = 2.0f * table[0] - p1;
        }
        p0 = index > 0 ? entry(index - 1) : 2.0f * p1 - p2;
    }
    table[frame] = 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u * u +
                           (3.0f * p1 - p0 - 3.0f * p2 + p3) * u * u * u);
}
