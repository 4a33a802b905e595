/*
 * Keeps the vertex key frames of a mesh and plays them back into its arrays. Both insert
 * operations check the frame and then go through VertexKeyTrack::Store, which offers the key to
 * the installed receiver and copies the arrays only when the answer is Keep; go_to_frame later
 * looks a key up with key_at and copies it into the mesh. The receiver, the test failure switch
 * and the call log sit in one QuillonState shared by the tracks.
 */
#include "platform/quillon/VorizMesh.h"

#include <algorithm>
#include <string>

#include "base/ProcessState.h"
#include "platform/host/GRenderer.h"
#include "platform/quillon/VorizMeshTesting.h"

namespace {

struct QuillonState {
    bool failNextKey = false;
    Voriz::VertexKeyReceiver* receiver = nullptr;
    bool recordTrackCalls = false;
    std::string trackCalls;
};

QuillonState& TheQuillonState() { return ProcessState<QuillonState>::Current(); }

// The call is logged before its checks, so refused keys show up too. With prepare, a first key at
// 0 and a key at 5 the log reads "prepare first 0 key 5"; a negative frame adds no number.
void LogTrackCall(const char* operation, long frame = -1) {
    if (!TheQuillonState().recordTrackCalls) return;
    std::string& log = TheQuillonState().trackCalls;
    if (!log.empty()) log += ' ';
    log += operation;
    if (frame >= 0) log += ' ' + std::to_string(frame);
}

// The sibling module keeps no resources of its own.
HINSTANCE* const kQuillonInstance = nullptr;

}  // namespace

namespace Voriz {

VertexKeyReceiver::~VertexKeyReceiver() = default;

// The pointer is kept as it is, so a receiver must be uninstalled before it is destroyed. Passing
// the returned one back in restores the earlier state.
VertexKeyReceiver* InstallVertexKeyReceiver(VertexKeyReceiver* receiver) {
    VertexKeyReceiver* previous = TheQuillonState().receiver;
    TheQuillonState().receiver = receiver;
    return previous;
}

void VertexKeyTrack::prepare() {
    LogTrackCall("prepare");
    keys_.clear();
    lastFrame_ = -1;
}

int VertexKeyTrack::insert_first_key(long frame) {
    LogTrackCall("first", frame);
    if (frame < 0) return 0;
    return Store(frame, true);
}

int VertexKeyTrack::insert_key(long frame) {
    LogTrackCall("key", frame);
    // lastFrame_ rather than keys_ tells whether a run has begun, because keys_ stays empty while
    // a receiver takes the keys. The strict rise also keeps keys_ sorted for key_at.
    if (lastFrame_ < 0 || frame <= lastFrame_) return 0;
    return Store(frame, false);
}

int VertexKeyTrack::Store(long frame, bool first) {
    if (TheQuillonState().failNextKey) {
        // Works once, and only for a key that passed the frame checks; one refused for its frame
        // does not use it up.
        TheQuillonState().failNextKey = false;
        return 0;
    }
    VertexKeyReceiver::Answer answer = VertexKeyReceiver::Answer::Keep;
    if (VertexKeyReceiver* receiver = TheQuillonState().receiver) {
        VertexKeyView view;
        view.frame = frame;
        view.first = first;
        view.vertices = mesh_.vertices;
        // The count is forced to 0 for a missing array, so a receiver can trust the pair.
        view.vertexCount = mesh_.vertices ? mesh_.vertexCount : 0;
        view.normals = mesh_.normals;
        view.normalCount = mesh_.normals ? mesh_.normalsCount : 0;
        answer = receiver->ReceiveKey(mesh_, view);
    }
    // The track has not been changed up to this point, which is how a refused first key leaves the
    // old keys in place.
    if (answer == VertexKeyReceiver::Answer::Refused) return 0;
    if (first) keys_.clear();
    lastFrame_ = frame;
    if (answer == VertexKeyReceiver::Answer::Taken) return 1;
    Key key;
    key.frame = frame;
    if (mesh_.vertices) key.vertices.assign(mesh_.vertices, mesh_.vertices + mesh_.vertexCount);
    if (mesh_.normals) key.normals.assign(mesh_.normals, mesh_.normals + mesh_.normalsCount);
    keys_.push_back(std::move(key));
    return 1;
}

const VertexKeyTrack::Key* VertexKeyTrack::key_at(long frame) const {
    if (keys_.empty()) return nullptr;
    // The last key whose frame is not above frame; the first key before it.
    const auto after = std::upper_bound(keys_.begin(), keys_.end(), frame,
                                        [](long f, const Key& key) { return f < key.frame; });
    // With keys at 0, 10 and 20, frame 15 finds 20 as the first one above and steps back to 10;
    // frame 25 finds the end and steps back to 20.
    return after == keys_.begin() ? &keys_.front() : &*(after - 1);
}

G_RTTI_DEFINE(VorizMesh, "Voriz::VorizMesh", kQuillonInstance, Emulated3DSMesh)

VorizMesh::VorizMesh() : track_(*this) {}

VorizMesh::~VorizMesh() = default;

void VorizMesh::gl_init_material(GRenderer& renderer) {
    auto* opengl = static_cast<OpenGLRenderer*>(renderer.cast_to_(OpenGLRenderer::gTypeInfo_));
    if (!opengl) return;
    // The old names must go before the host's method runs, as it loads the textures anew.
    for (const unsigned int name : textureNames) opengl->delete_texture(name);
    Emulated3DSMesh::gl_init_material(renderer);
}

void VorizMesh::go_to_frame(long frame, GAnimationTrack::Field) {
    const VertexKeyTrack::Key* key = track_.key_at(frame);
    if (!key) return;
    // The copies below write as many elements as the key has, so a mesh whose counts changed since
    // would be overrun or only partly updated.
    if (static_cast<long>(key->vertices.size()) != vertexCount || static_cast<long>(key->normals.size()) != normalsCount)
        return;
    std::copy(key->vertices.begin(), key->vertices.end(), vertices);
    std::copy(key->normals.begin(), key->normals.end(), normals);
}

}  // namespace Voriz

void QuillonFailNextKey() { TheQuillonState().failNextKey = true; }

void QuillonRecordTrackCalls(bool record) {
    TheQuillonState().recordTrackCalls = record;
    TheQuillonState().trackCalls.clear();
}

std::string QuillonTrackCalls() { return TheQuillonState().trackCalls; }

void QuillonResetStateForTesting() { ResetAllProcessState(); }
