// InkyChain: one inverse-kinematics chain of a figure: an ordered list of
// links, each bound to a body-part actor, and a goal actor whose origin the
// end of the last link should reach.
//
// The chain is pure data and geometry. It holds plain pointers to the
// figure's actors and never creates, deletes or re-parents them; the figure
// loads the link matrices and points from its actors, calls PrepareSolve and
// Solve, and hands each solved link matrix back to its actor.
//
// Link records sit in one DynArray that starts with room for kInkyLinkRoom
// records. Every per-link operation checks its index: an index outside
// 0 .. linkCount - 1 changes nothing (getters write a neutral value, see
// each operation). All geometry is single precision, angles in degrees.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"
#include "engine/port/ObjList.h"

class Actor;
class FileStream;
class InkyChainList;

// Chain flag bits.
inline constexpr uint32_t kInkyOutOfReach = 0x2;  // the last solve could not reach the goal
inline constexpr uint32_t kInkyOn = 0x4;
inline constexpr uint32_t kInkyRunningFrames = 0x8;  // the figure's, while it steps the frames

// Link joint kinds; any other value is a link that is never turned.
inline constexpr int32_t kInkyBallJoint = 0;
inline constexpr int32_t kInkyHinge = 1;

inline constexpr int32_t kInkyNameBytes = 32;
inline constexpr int32_t kInkyLinkRoom = 3;
inline constexpr int32_t kInkyDefaultMaxIterations = 100;
// The smallest normalised weight (the single-precision value nearest 1e-6).
inline constexpr float kInkyMinNormWeight = 1e-6f;

// Results of the operations that report failure.
inline constexpr int32_t kInkyBadIndex = -1;
inline constexpr int32_t kInkyNoLink = -1;

inline constexpr Matrix4 kInkyIdentity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// One link. InitInkyLink gives the defaults written here.
struct InkyLink {
    Matrix4 matrix = kInkyIdentity;      // world matrix
    Matrix4 restMatrix = kInkyIdentity;  // rest frame (the first link: its actor's parent frame)
    Matrix4 restOffset = kInkyIdentity;  // rest frame against the parent link (PrepareSolve)
    Vec3 origin;                         // joint point, own space
    Vec3 endPoint;                       // tip, own space
    Vec3 worldOrigin;                    // origin through matrix
    Vec3 worldEndPoint;                  // endPoint through matrix
    Vec3 axisPoint;                      // with origin, the hinge axis
    Vec3 worldAxisPoint;                 // axisPoint through matrix
    float minAngle = -FLT_MAX;           // hinge turn limits
    float maxAngle = FLT_MAX;
    float hingeAngle = 0.0f;  // hinge turn accumulated during one solve
    float weight = 1.0f;
    float normWeight = 0.0f;  // set by the weight normalisation
    float refAngles[3] = {};  // reference angles of GetLinkAngles
    int32_t jointKind = kInkyBallJoint;
    int32_t parentIndex = -1;
    Actor* actor = nullptr;  // not owned
    uint8_t noParentOffset = 0;  // local matrix against the parent's matrix alone
};

// Gives the record the defaults above.
void InitInkyLink(InkyLink* link);

// Called by the figure around its loop over the frames when it engages or
// releases a chain; both do nothing.
void InkyFramesBegin(int32_t firstFrame, int32_t lastFrame);
void InkyFramesEnd();

class InkyChain {
public:
    // Empty names, flags 0, no links, identity frames, maxIterations 100,
    // no goal.
    InkyChain();
    // Frees the link array; the actors are not touched.
    virtual ~InkyChain();
    InkyChain(const InkyChain&) = delete;
    InkyChain& operator=(const InkyChain&) = delete;

    virtual int32_t LinkCount() const { return linkCount; }
    // Append a default record (AddLink: with these values; a null axisPoint
    // leaves (0, 0, 0)). The new link's index, or kInkyNoLink when the array
    // cannot grow (the count is then unchanged).
    virtual int32_t AddEmptyLink();
    virtual int32_t AddLink(float weight, const Vec3& origin, const Vec3& endPoint, const Vec3* axisPoint,
                            int32_t jointKind);
    // axisPoint and jointKind 1.
    virtual void SetLinkHinge(int32_t i, const Vec3& point);
    virtual void SetLinkLimits(int32_t i, float minAngle, float maxAngle);
    // Inserts a link before index. index = linkCount appends (AddLink's
    // result); a smaller index returns the new count, the later records
    // move up and parent indices above index follow them. The new record
    // starts from InitInkyLink with the given values and no parent. Index
    // above linkCount: nothing, the count is returned; negative index or an
    // array that cannot grow: kInkyBadIndex.
    virtual int32_t InsertLink(float weight, const Vec3& origin, const Vec3& endPoint, const Vec3* axisPoint,
                               int32_t jointKind, int32_t index);
    // Removes link index: later records move down; a parent index at or
    // above index drops by one (a link that hung from the removed link now
    // hangs from the one before it, or from none). 0, or kInkyBadIndex.
    virtual int32_t RemoveLink(int32_t index);
    // worldOrigin, worldEndPoint, worldAxisPoint = the own-space points
    // through matrix.
    virtual void TransformLinkPoints(int32_t i);
    // Normalised weights, restOffset of every link, rootFrame and the saved
    // frames. On a chain without links only savedGoalFrame changes.
    virtual void PrepareSolve();
    virtual void SaveFrames();
    virtual void SetGoalFrame(const Matrix4& frame);
    virtual void SetGoalPoint(const Vec3& point);
    // The parent must be -1 or an existing link; anything else is ignored.
    virtual void SetLinkParent(int32_t i, int32_t parent);
    virtual void SetLinkParentDirect(int32_t i, int32_t parent, uint8_t noOffset);
    virtual void SetLinkRestMatrix(int32_t i, const Matrix4& m);
    virtual void SetLinkOrigin(int32_t i, const Vec3& point);
    virtual void SetLinkEndPoint(int32_t i, const Vec3& point);
    // jointKind stays as it was.
    virtual void SetLinkAxisPoint(int32_t i, const Vec3& point);
    virtual void SetLinkJointKind(int32_t i, int32_t kind);
    virtual void SetLinkAngleRange(int32_t i, float minAngle, float maxAngle);

    // The solver's part of the chain (InkySolver.cpp).
    //
    // Stores |weight|, renormalises every link's normWeight and copies the
    // frames as PrepareSolve does.
    virtual void SetLinkWeight(int32_t i, float weight);
    virtual void SetRootFrame(const Matrix4& frame);
    virtual void SetLinkMatrix(int32_t i, const Matrix4& m);
    // Turns the links so that the end of the last link reaches the goal
    // point; reason is not read. tolerance: close enough to stop; reachLimit:
    // farther than this when the sweeps run out sets kInkyOutOfReach.
    virtual void Solve(int32_t reason, float tolerance, float reachLimit);
    // A bad index writes the identity.
    virtual void GetLinkMatrix(int32_t i, Matrix4* out) const;
    // The link's matrix against its parent link (or its rest frame).
    virtual void GetLinkLocalMatrix(int32_t i, Matrix4* out) const;
    // Angles (degrees) of the local matrix for the axis order (0 x, 1 y,
    // 2 z), each nearest the link's reference angle, and its translation.
    // 0, or kInkyBadIndex with every output 0.
    virtual int32_t GetLinkAngles(int32_t i, float* x, float* y, float* z, float* tx, float* ty, float* tz,
                                  const int32_t order[3]) const;
    virtual int32_t SetMaxIterations(int32_t count);
    virtual int32_t SetWeightsFromRemainder(uint8_t flag);
    virtual int32_t Reserved(int32_t) { return 0; }

    // Every field of the source record over the destination's, except the
    // destination's parentIndex. 0, or kInkyBadIndex.
    virtual int32_t CopyLink(int32_t destination, int32_t source);
    virtual Actor* LinkActor(int32_t i) const;
    virtual void SetLinkActor(int32_t i, Actor* actor);
    virtual Actor* Goal() const { return goal; }
    virtual void SetGoal(Actor* actor) { goal = actor; }
    // At most 31 characters each. The internal name changes through
    // SetInternalName only: it tells the list whose name index holds the
    // chain.
    virtual void SetName(const char* text);
    virtual void SetInternalName(const char* text);
    // Sets or clears kInkyOn; the other flags stay.
    virtual void SetOn(uint8_t on);
    // False for a chain without links.
    virtual bool IsOn() const;
    // A goal is set and the on flag is set (links or not).
    bool IsEngaged() const { return goal != nullptr && (flags & kInkyOn) != 0; }
    // Index of the first link with that actor (null finds the first link
    // without one); kInkyNoLink when none.
    virtual int32_t FindLinkByActor(const Actor* actor) const;
    virtual void SetLinkReferenceAngles(int32_t i, float x, float y, float z);
    // Steps the current frame from max(firstFrame, 0) to lastFrame and has
    // every link actor, then the goal, re-evaluate its channels at each
    // frame, with the scene-update hold set for the duration. Nothing when
    // lastFrame < 0.
    virtual void EvaluateFrames(int32_t firstFrame, int32_t lastFrame);

    // The "inkyChain" block of a figure block: the state, the name in its
    // canonical form, the links that have an actor, the goal, and one
    // weight line per link written, numbered among those links so that
    // each weight reads back onto its own link. Writes are not checked.
    virtual void WriteInkyChain(FileStream* stream);

    // The record of link i, or null outside 0 .. linkCount - 1.
    const InkyLink* Link(int32_t i) const { return ValidLink(i) ? &links[i] : nullptr; }
    bool ValidLink(int32_t i) const { return i >= 0 && i < linkCount; }

    char name[kInkyNameBytes] = {};
    char internalName[kInkyNameBytes] = {};
    uint32_t flags = 0;
    float chainLength = 0.0f;
    Vec3 worldGoal;
    Vec3 goalError;
    InkyLink* links = nullptr;  // DynArray; null only when it could not be made
    int32_t linkCount = 0;
    Matrix4 goalFrame = kInkyIdentity;
    Matrix4 savedGoalFrame = kInkyIdentity;
    Vec3 goalPoint;
    Matrix4 rootFrame = kInkyIdentity;
    Matrix4 savedRootFrame = kInkyIdentity;
    uint8_t weightsFromRemainder = 0;
    int32_t maxIterations = kInkyDefaultMaxIterations;
    Actor* goal = nullptr;  // not owned
    // The list whose name index holds the chain, or none (InkyChainList::Find).
    const InkyChainList* nameIndexHolder = nullptr;

private:
    // Makes the array hold at least count records; false when it cannot.
    bool EnsureRecords(int32_t count);
    // Appends link (the count grows); its index or kInkyNoLink.
    int32_t AppendLink(const InkyLink& link);
    // normWeight of every link from the weights.
    void NormaliseWeights();
    // Pins the first link to rootFrame and joins every later link to the
    // end of the one before it.
    void PinAndJoin();
    // The turn of link k for one sweep into m; false when it does not turn.
    bool LinkTurn(int32_t k, double fraction, Matrix4* m);
    // Applies the turn m (about the link's joint) to links k .. n - 1 and
    // joins them again; pin holds link 0's joint in place when k is 0.
    void TurnFrom(int32_t k, const Matrix4* m, const Vec3& pin);
};

// The chains of a figure, owned: destroyed with the list.
class InkyChainList {
public:
    InkyChainList() = default;
    InkyChainList(const InkyChainList&) = delete;
    InkyChainList& operator=(const InkyChainList&) = delete;
    ~InkyChainList() {
        while (chains_.Count() > 0) delete static_cast<InkyChain*>(chains_.PopBack());
    }

    int32_t Count() const { return chains_.Count(); }
    // The chain at index (from 0), or none.
    InkyChain* At(int32_t index) const {
        return index >= 0 && index < chains_.Count() ? static_cast<InkyChain*>(chains_.GetAt(index + 1)) : nullptr;
    }
    // Takes the chain; false (and the chain is not taken) when the list
    // cannot grow.
    bool Add(InkyChain* chain) {
        const int32_t before = chains_.Count();
        return chain && chains_.Append(chain) > before;
    }
    // The first chain whose internal name is name, or none. Found through an
    // index by name that takes in the chains added since the last call; a
    // chain it holds that is renamed has it built again on the next call.
    InkyChain* Find(const char* name) const;
    // An indexed chain's internal name changed (InkyChain::SetInternalName).
    void NoteRenamed() const { indexed_ = 0; }

private:
    ObjList chains_;
    // The first chain (index from 0) of each internal name among the first
    // indexed_ chains.
    mutable std::unordered_map<std::string, int32_t> byName_;
    mutable int32_t indexed_ = 0;
};
