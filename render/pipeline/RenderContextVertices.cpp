// The vertex sources, the vertex store's arrays as the pipelines see them,
// and the snapshots that move the arrays out and back around a nested draw.
#include "render/context/RenderContext.h"

// Records caller-owned vertex, normal, colour and texture coordinate pointers, and keeps the
// pointers the pipelines read in step with the current store's arrays. Reserving room for the
// source counts rebinds those arrays, after which texture coordinates can be copied in and the
// per-vertex floats reset. SaveState hands the arrays and the draw state to a snapshot, leaving
// the current store empty for a nested draw, and RestoreState brings them back. The bound pointers
// are shared by all of this, so they must be renewed whenever the storage behind them moves or is
// freed.
void RenderContext::SetVertexSource(const float* data, int32_t stride, int32_t count) {
    vertexArrays.vertexSource = VertexSource{count, stride, data};
}

void RenderContext::SetNormalSource(const float* data, int32_t stride, int32_t count) {
    vertexArrays.normalSource = VertexSource{count, stride, data};
}

void RenderContext::SetTexCoordSource(const float* data, int32_t stride, int32_t count) {
    vertexArrays.texCoordSource = VertexSource{count, stride, data};
}

// The stride argument is ignored: colours are stored as 3 floats apart. The pointer also goes into
// the bound arrays as the client colours, hence the sync that the other source setters do without.
void RenderContext::SetColorSource(const float* data, int32_t, int32_t count) {
    vertexArrays.colorSource = VertexSource{count, 3, data};
    vertexArrays.boundArrays.clientColors = data;
    SyncPipelineState();
}

namespace {

float* FloatsOf(const GrowArray* array) { return array ? static_cast<float*>(array->data) : nullptr; }

// A store's six work arrays as the pipelines see them (the client colours
// kept from bound).
BoundArrays ArraysToBind(const VertexArrayStore::Arrays& a, const BoundArrays& bound) {
    BoundArrays arrays = bound;
    arrays.eyeVertices = FloatsOf(a.eye);
    arrays.projected = FloatsOf(a.projected);
    arrays.shadedColors = FloatsOf(a.colors);
    arrays.texCoords = FloatsOf(a.uv);
    arrays.shadeCoords = FloatsOf(a.second);
    return arrays;
}

}  // namespace

void RenderContext::BindStoreArrays() {
    const VertexArrayStore::Arrays& a = vertexArrays.currentStore->arrays;
    const BoundArrays bound = ArraysToBind(a, vertexArrays.boundArrays);
    float* floats = FloatsOf(a.floats);
    // Taken before the early return below, so ResetVertexFloats gets the present count even when
    // no pointer has moved.
    vertexArrays.boundFloatCount = a.floats ? a.floats->count : 0;
    if (bound.eyeVertices == vertexArrays.boundArrays.eyeVertices &&
        bound.projected == vertexArrays.boundArrays.projected &&
        bound.shadedColors == vertexArrays.boundArrays.shadedColors &&
        bound.texCoords == vertexArrays.boundArrays.texCoords &&
        bound.shadeCoords == vertexArrays.boundArrays.shadeCoords && floats == vertexArrays.boundFloats)
        return;
    vertexArrays.boundArrays = bound;
    vertexArrays.boundFloats = floats;
    SyncPipelineState();
}

// Frees a snapshot's arrays, first making sure the pipelines no longer point at them. SaveState
// leaves the bound pointers as they were, so until the next reservation they may still name arrays
// that the snapshot now holds.
void RenderContext::FreeSnapshotArrays(VertexArrayStore& snapshot) {
    const BoundArrays held = ArraysToBind(snapshot.arrays, vertexArrays.boundArrays);
    float* heldFloats = FloatsOf(snapshot.arrays.floats);
    // A null array never counts as bound; otherwise two null pointers would match and clear
    // arraysReady for nothing.
    const auto stillBound = [](const void* array, const void* bound) { return array && array == bound; };
    if (stillBound(held.eyeVertices, vertexArrays.boundArrays.eyeVertices) ||
        stillBound(held.projected, vertexArrays.boundArrays.projected) ||
        stillBound(held.shadedColors, vertexArrays.boundArrays.shadedColors) ||
        stillBound(held.texCoords, vertexArrays.boundArrays.texCoords) ||
        stillBound(held.shadeCoords, vertexArrays.boundArrays.shadeCoords) ||
        stillBound(heldFloats, vertexArrays.boundFloats)) {
        // The current store's arrays take over, but they hold no transformed vertices for this
        // draw, so arraysReady drops until a transform or restore sets it.
        BindStoreArrays();
        vertexArrays.arraysReady = 0;
    }
    snapshot.Free();
}

// Negative counts are refused before the casts: -1 would become 4294967295, and adding 4 would
// wrap it to a request for 3 entries. Rebinding happens on success and failure alike.
bool RenderContext::ReserveVertices(int32_t vertices, int32_t normals, int32_t, int32_t texCoords) {
    // Four spare entries past each count, as the pipelines expect; the
    // colour count plays no part.
    const bool reserved =
        vertices >= 0 && normals >= 0 && texCoords >= 0 &&
        vertexArrays.currentStore->Reserve(static_cast<uint32_t>(vertices) + 4, static_cast<uint32_t>(normals) + 4,
                                           static_cast<uint32_t>(texCoords) + 4);
    // A failed reservation may have moved the arrays before the one that
    // failed and freed their old storage: the pipelines take the arrays as
    // they now stand, and nothing is drawn until a transform succeeds.
    BindStoreArrays();
    if (!reserved) vertexArrays.arraysReady = 0;
    return reserved;
}

// Packs the source pairs tightly into the store's uv array. With no source data the array keeps
// its contents and the call still succeeds.
bool RenderContext::LoadTexCoords() {
    if (!ReserveVertices(vertexArrays.vertexSource.count, vertexArrays.normalSource.count,
                         vertexArrays.colorSource.count, vertexArrays.texCoordSource.count))
        return false;
    auto* uv = static_cast<float*>(vertexArrays.currentStore->arrays.uv->data);
    if (const float* source = vertexArrays.texCoordSource.data) {
        for (int32_t i = 0; i < vertexArrays.texCoordSource.count; ++i) {
            // The stride counts floats, not bytes: with a stride of 5, entry 3 is read from floats
            // 15 and 16 and written to uv[6] and uv[7]. Widening before the multiplication keeps a
            // large product from overflowing 32 bits.
            const float* pair = source + static_cast<ptrdiff_t>(i) * vertexArrays.texCoordSource.stride;
            uv[2 * i] = pair[0];
            uv[2 * i + 1] = pair[1];
        }
    }
    SyncPipelineVector(PipelineVector());
    return true;
}

// Returns the source's own count, not the number written: with 100 vertices and 64 bound floats,
// 64 are reset and 100 is returned. A zero or negative count writes nothing and is returned as it
// is.
int32_t RenderContext::ResetVertexFloats() {
    // Held to the bound array, which a source set after the last
    // reservation may outnumber.
    const int32_t count = vertexArrays.vertexSource.count;
    const uint32_t n = count <= 0                                                    ? 0
                       : static_cast<uint32_t>(count) < vertexArrays.boundFloatCount ? static_cast<uint32_t>(count)
                                                                                     : vertexArrays.boundFloatCount;
    for (uint32_t i = 0; i < n; ++i) vertexArrays.boundFloats[i] = kUnshadedFloat;
    return count;
}

// Fills the snapshot in the slot, creating one if the slot is empty. If creation fails, the slot
// stays null and the current store keeps its arrays.
void RenderContext::SaveState(VertexArrayStore** slot) {
    if (!slot) return;
    VertexArrayStore* snapshot = *slot;
    if (snapshot) {
        // A reused snapshot may still hold arrays from an earlier save, which must be freed before
        // the copy replaces them.
        FreeSnapshotArrays(*snapshot);
    } else {
        snapshot = VertexArrayStore::Create();
        if (!snapshot) return;
        *slot = snapshot;
    }
    snapshot->CopyFrom(*vertexArrays.currentStore);
    VertexArrayStore::State& s = snapshot->state;
    const VertexSource* sources[4] = {&vertexArrays.vertexSource, &vertexArrays.normalSource, &vertexArrays.colorSource,
                                      &vertexArrays.texCoordSource};
    for (int32_t i = 0; i < 4; ++i) {
        s.counts[i] = sources[i]->count;
        s.sources[i] = sources[i]->data;
        // No colour stride is saved, since SetColorSource disregards the one it is given on
        // restore.
        if (i != VertexArrayStore::kColors) s.strides[i] = sources[i]->stride;
    }
    for (int32_t i = 0; i < 2; ++i) {
        s.texScale[i] = textures.texScale[i];
        s.texOffset[i] = textures.texOffset[i];
    }
    for (int32_t i = 0; i < 3; ++i) {
        s.viewDirection[i] = transformState.viewDirection[i];
        s.pipelineVector[i] = transformState.pipelineVector[i];
    }
    s.nearClipping = transformState.nearClipping;
    s.displayMode = raster.displayMode;
    s.arraysReady = vertexArrays.arraysReady;
    // The snapshot holds the arrays now; the next reservation makes new ones.
    vertexArrays.currentStore->Reset();
}

// Undoes SaveState. The current store's arrays are freed before the snapshot's replace them, and
// the reservation then rebinds the pipelines to the returned arrays.
void RenderContext::RestoreState(VertexArrayStore* snapshot) {
    if (!snapshot) return;
    vertexArrays.currentStore->Free();
    vertexArrays.currentStore->CopyFrom(*snapshot);
    const VertexArrayStore::State& s = snapshot->state;
    using Store = VertexArrayStore;
    const bool reserved = ReserveVertices(s.counts[Store::kVertices], s.counts[Store::kNormals],
                                          s.counts[Store::kColors], s.counts[Store::kTexCoords]);
    SetVertexSource(s.sources[Store::kVertices], s.strides[Store::kVertices], s.counts[Store::kVertices]);
    SetNormalSource(s.sources[Store::kNormals], s.strides[Store::kNormals], s.counts[Store::kNormals]);
    SetColorSource(s.sources[Store::kColors], s.strides[Store::kColors], s.counts[Store::kColors]);
    SetTexCoordSource(s.sources[Store::kTexCoords], s.strides[Store::kTexCoords], s.counts[Store::kTexCoords]);
    SetTextureScale(s.texScale[0], s.texScale[1]);
    SetTextureOffset(s.texOffset[0], s.texOffset[1]);
    SetViewDirection(s.viewDirection);
    transformState.nearClipping = s.nearClipping;
    SyncPipelineVector({s.pipelineVector[0], s.pipelineVector[1], s.pipelineVector[2]});
    SetDisplayMode(s.displayMode);
    // After a failed reservation the saved flag is not put back, so the 0 set by ReserveVertices
    // stands.
    if (reserved) vertexArrays.arraysReady = s.arraysReady;
    // The render context holds the arrays again; its store keeps no state.
    vertexArrays.currentStore->state = VertexArrayStore::State{};
    // The snapshot lets go of the arrays without freeing them, as the current store now owns them.
    // The object itself stays allocated for another SaveState or for FreeState.
    snapshot->Reset();
}

// Clearing the slot makes a second call harmless and lets a later SaveState create a new snapshot
// there.
void RenderContext::FreeState(VertexArrayStore** slot) {
    if (!slot || !*slot) return;
    FreeSnapshotArrays(**slot);
    delete *slot;
    *slot = nullptr;
}
