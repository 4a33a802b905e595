/*
 * Exports the current scene to a plug-in and serves the results through the entries that
 * FillSceneExportEntries puts into the suite table. BeginSceneExport gathers the visible actors
 * and figures, turns them into numbered objects, counts them, builds the material table and has
 * the meshes append their geometry to the host's arrays. The queries then read this shared state,
 * so they depend on an earlier begin, and EndSceneExport frees it. In polygon mode no triangles
 * are handed out; GetExportPolygon walks the scene's own meshes instead. Object and material
 * numbers given to plug-ins start at 1, while vertex and triangle indices start at 0.
 */
#include "engine/plugins/SceneExport.h"

#include <algorithm>
#include <cstring>

#include "base/LocaleFreeNumbers.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorExport.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/ListMessage.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/Vec3.h"
#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/plugins/PluginSuites.h"
#include "engine/plugins/ThreeDFileFormatSuite.h"
#include "engine/port/DynArray.h"
#include "engine/port/ObjList.h"
#include "engine/port/PortAlerts.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/TypeCode.h"
#include "platform/toolbox/ToolboxDialogs.h"
#include "platform/toolbox/ToolboxStringList.h"

namespace {

constexpr char kApplicationName[] = "Voriz 4.0";
constexpr uint32_t kExportFileType = MakeFourCharCode("DA3D");
constexpr uint32_t kExportScaleBits = 0x42CE739D;  // 103.22581
constexpr int32_t kExportEndNotice = 1119;
constexpr int16_t kProgressEntry = 40;
constexpr int16_t kPlainAlert = 6;
constexpr int32_t kTriangleCorners = 3;
// Replaces whatever edge flags a stored triangle has when it is handed out: the three low bits
// set.
constexpr int16_t kHandedOutEdges = 7;
// The longest text that a leading length byte can describe.
constexpr size_t kMessageLimit = 255;
// The suite hands out object, row and material numbers and counts in signed
// 16-bit fields, and an object mesh's index in one byte.
constexpr size_t kExportNumberLimit = 32767;
// An object mesh stores its object number in a uint8_t, so 256 would arrive as 0.
constexpr int32_t kObjectIndexLimit = 255;
// Entry of the text list: a scene too large for those fields.
constexpr int16_t kExportTooLargeMessage = 95;

// There is one export state per host, so a second begin replaces the first and two exports cannot
// be open side by side.
SceneExportState& State() { return GetPluginHostState().sceneExport; }
ExportArrays& Arrays() { return GetPluginHostState().exportArrays; }

// List positions start at 1, as the loops in Gather use them.
Actor* ListActor(const ObjList* list, int32_t i) { return static_cast<Actor*>(list->GetAt(i)); }

bool Visible(const Actor* a) { return a && (a->flags & kActorIncluded); }

// The actor has a mesh that it will export.
bool Exports(const Actor* a) {
    // The five counts are thrown away here; only the zero status matters. CountObjects asks again
    // for the numbers once the objects exist.
    int32_t triangles = 0, polygons = 0, vertices = 0, texCoords = 0, corners = 0;
    return a->CountExportGeometry(&triangles, &polygons, &vertices, &texCoords, &corners) == 0;
}

// A prop that belongs to a figure is left out of the scene pass in Gather, and can then only be
// exported as one of that figure's actors.
bool StandaloneProp(const Actor* a) { return a->IsKind(kPropFamily) && !a->figure; }

// An exported mesh without material entries gets the preview entry, as the
// draw pass gives it: every object then owns the material numbers that its
// triangles carry.
Actor* WithMaterial(Actor* a) {
    // This changes the scene's own geometry, not a copy. The geometry is dereferenced without a
    // test, so callers first check the actor with Exports.
    if (a->geometry->materialCount == 0) AddPreviewMaterial(a->geometry);
    return a;
}

// The count is limited to what the array really holds, so loops over it stay inside the array: a
// materialCount of 5 over an array of 3 gives 3. A missing geometry or array gives 0. Material
// ranges and table entries both use this count, which keeps them in step.
int32_t MaterialCount(const Geometry* g) {
    return g && g->materials ? std::clamp(g->materialCount, 0, DynArray::Count(g->materials)) : 0;
}

template <size_t N>
void CopyName(char (&to)[N], const char* from) {
    // The name goes in as an argument, not as the format, so a percent sign in a user's name is
    // plain text.
    FormatText(to, N, "%s", from);
}

// ---- gathering -------------------------------------------------------

struct FigureRow {
    // Borrowed from the scene, like the actor pointers in the row; nothing here is owned.
    Figure* figure = nullptr;
    // The number handed out for the figure. With the per-actor switch all objects of the figure
    // carry it, so it is not an object index.
    int16_t number = 0;
    std::vector<Actor*> meshes;
    const Actor* materialSource = nullptr;  // its first part whose mesh has materials
    int32_t materialBase = 0;
};

// Lives only during BeginSceneExport, to carry the actors from Gather to MakeObjects and
// MakeMaterials. Both must go through it in the same order, or the material bases no longer fit
// the table.
struct Gathered {
    std::vector<Actor*> props;
    std::vector<FigureRow> figures;
};

// Lists what will be exported and sets the lights, cameras, props, meshes and figures counts in x.
// The counts are added to, so x must have been cleared before.
Gathered Gather(Scene& scene, SceneExportState& x) {
    Gathered g;
    if (scene.actors) {
        for (int32_t i = 1; i <= scene.actors->Count(); ++i) {
            Actor* a = ListActor(scene.actors, i);
            if (!Visible(a)) continue;
            // Lights and cameras produce no geometry; they are counted because each takes a
            // progress step in ExportObjects.
            if (a->GetTypeCode() == kLightCode) {
                ++x.lights;
            } else if (a->GetTypeCode() == kCameraCode) {
                ++x.cameras;
            } else if (Exports(a) && StandaloneProp(a)) {
                g.props.push_back(WithMaterial(a));
            }
        }
    }
    // Must be set before the figure loop, which numbers the figures from here on.
    x.props = static_cast<int32_t>(g.props.size());
    if (scene.figures) {
        for (int32_t i = 1; i <= scene.figures->Count(); ++i) {
            auto* figure = static_cast<Figure*>(scene.figures->GetAt(i));
            if (!figure || !figure->visible) continue;
            scene.MarkFigureChanged(figure);
            FigureRow row;
            row.figure = figure;
            // Figures are numbered after the props: with 2 props the first exported figure is 3
            // and the next is 4. Hidden figures use up no number.
            row.number = static_cast<int16_t>(x.props + static_cast<int32_t>(g.figures.size()) + 1);
            // A figure without an actor list, or without an exported part, still gets its row and
            // its number.
            for (int32_t j = 1; figure->actors && j <= figure->actors->Count(); ++j) {
                Actor* a = ListActor(figure->actors, j);
                if (!Visible(a) || !Exports(a)) continue;
                row.meshes.push_back(WithMaterial(a));
                // One part supplies the material range for the whole figure, namely the first in
                // list order that has materials.
                if (!row.materialSource && MaterialCount(a->geometry) > 0) row.materialSource = a;
            }
            x.meshes += static_cast<int32_t>(row.meshes.size());
            g.figures.push_back(std::move(row));
        }
    }
    x.figures = static_cast<int32_t>(g.figures.size());
    return g;
}

// The number is that of the prop or figure. The bounds stay zero until GetObjectMesh computes them
// for this object.
ObjectInfo NewInfo(int16_t number, bool first, const char* name) {
    ObjectInfo info{};
    info.object = number;
    info.firstObject = first ? 1 : 0;
    std::fill(std::begin(info.values), std::end(info.values), int16_t{-1});
    CopyName(info.name, name);
    return info;
}

// Keeps infos and objects parallel: the same index means the same object in both, and
// GetObjectMesh relies on that.
void AddObject(SceneExportState& x, const Figure* figure, std::vector<Actor*> meshes, int16_t number, const char* name,
               int32_t materialBase, void* firstActor) {
    ExportObject object;
    object.figure = figure;
    object.meshes = std::move(meshes);
    object.materialBase = materialBase;
    object.counts.firstActor = firstActor;
    // The info goes in before the object, because an empty object list is what marks the first
    // one.
    x.infos.push_back(NewInfo(number, x.objects.empty(), name));
    x.objects.push_back(std::move(object));
}

// Props first, each its own object; then one object per figure, or one
// per body-part mesh with the per-actor switch. Meshes of one figure share
// the figure's material range.
void MakeObjects(SceneExportState& x, Gathered& g) {
    // The running start of each material range. Props with 2 and 3 materials get bases 0 and 2,
    // and the figure after them gets 5.
    int32_t base = 0;
    for (size_t i = 0; i < g.props.size(); ++i) {
        Actor* prop = g.props[i];
        AddObject(x, nullptr, {prop}, static_cast<int16_t>(i + 1), prop->internalName, base, prop);
        base += MaterialCount(prop->geometry);
    }
    for (FigureRow& row : g.figures) {
        row.materialBase = base;
        if (x.perActor) {
            // A figure without exported meshes adds no object here, so its number appears in no
            // info.
            for (Actor* mesh : row.meshes) AddObject(x, row.figure, {mesh}, row.number, mesh->internalName, base, mesh);
        } else {
            // A figure without meshes still becomes an object, with zero counts and its root actor
            // as the first actor.
            Actor* first = row.meshes.empty() ? row.figure->rootActor : row.meshes.front();
            AddObject(x, row.figure, row.meshes, row.number, row.figure->internalName, base, first);
        }
        // Advances once per figure, also when the figure was split into several objects, since
        // MakeMaterials fills only one range for it.
        base += MaterialCount(row.materialSource ? row.materialSource->geometry : nullptr);
    }
}

// Registers every mesh: its counts go to its object and the totals, its
// first vertex and texture coordinate are noted.
void CountObjects(SceneExportState& x) {
    // The polygon counts mean triangles in triangle mode and whole faces in the walk mode.
    // GetPolygonTotal and the index limit of GetExportPolygon follow that meaning.
    const bool triangles = x.mode != kExportPolygonWalkMode;
    x.totals = ObjectCounts{};
    x.totals.largestCorners = kTriangleCorners;
    for (ExportObject& object : x.objects) {
        for (Actor* mesh : object.meshes) {
            int32_t t = 0, p = 0, v = 0, uv = 0, corners = 0;
            mesh->CountExportGeometry(&t, &p, &v, &uv, &corners);
            // The vertices of earlier objects plus those of earlier meshes in this one. With
            // meshes of 100 and 40 vertices in the first object, the bases are 0 and 100, and the
            // next object starts at 140. ExportOneObject must append in this same order, or the
            // bases point at other meshes.
            x.vertexBases[mesh] = x.totals.vertices + object.counts.vertices;
            x.texCoordBases[mesh] = x.totals.texCoords + object.counts.texCoords;
            object.counts.polygons += triangles ? t : p;
            object.counts.vertices += v;
            object.counts.texCoords += uv;
            object.counts.largestCorners = std::max(object.counts.largestCorners, corners);
        }
        // Normals are parallel to the vertices, one each, so a vertex index also serves as a
        // normal index.
        object.counts.normals = object.counts.vertices;
        if (triangles) object.counts.largestCorners = kTriangleCorners;
        x.totals.polygons += object.counts.polygons;
        x.totals.vertices += object.counts.vertices;
        x.totals.texCoords += object.counts.texCoords;
        if (!triangles) x.totals.largestCorners = std::max(x.totals.largestCorners, object.counts.largestCorners);
    }
    x.totals.normals = x.totals.vertices;
}

// ---- materials -------------------------------------------------------

ExportMaterial DefaultMaterial() {
    // Also what GetMaterial hands out for material 0 and for a number it refuses.
    ExportMaterial m{};
    m.diffuse = 0.6f;
    m.specular = 0.4f;
    m.colour = 0xFFFFFF;
    return m;
}

// Truncates rather than rounds: 0.5 becomes 127.5 and then 127. The mask keeps the result to eight
// bits, so it cannot spill into the neighbouring channel.
uint32_t Channel255(float c) { return static_cast<uint32_t>(static_cast<int32_t>(c * 255.0f)) & 0xFF; }

ExportMaterial MaterialOf(const MaterialRecord* r) {
    ExportMaterial m = DefaultMaterial();
    if (r) {
        // The fourth component holds the strength and the first three the colour, here and in the
        // next line.
        m.diffuse = r->KdColor[3];
        m.specular = r->KsColor[3];
        // Packs the first component highest: 1.0, 0.5 and 0 give 0xFF7F00.
        m.colour = Channel255(r->KdColor[0]) << 16 | Channel255(r->KdColor[1]) << 8 | Channel255(r->KdColor[2]);
    }
    return m;
}

// The number keeps equal names on different props or figures apart: "skin" on number 3 becomes
// "skin:3".
void NameEntry(ExportMaterial& m, const char* name, int16_t number, bool withNumber) {
    if (withNumber)
        FormatText(m.name, sizeof m.name, "%s:%ld", name, static_cast<long>(number));
    else
        CopyName(m.name, name);
}

// One range of count entries: the mesh's own materials (flag on), or the
// object's default entry named after it (flag off).
void FillRange(SceneExportState& x, const Actor* actor, const char* objectName, int16_t number, bool withNumber) {
    const Geometry* g = actor ? actor->geometry : nullptr;
    // The count comes from the mesh whether or not own materials are wanted, so turning them off
    // changes the contents of the entries but not the material numbers.
    const int32_t count = MaterialCount(g);
    for (int32_t i = 0; i < count; ++i) {
        ExportMaterial m = DefaultMaterial();
        if (x.ownMaterials) {
            // The record is looked up through the actor; the name comes from the geometry's entry.
            m = MaterialOf(actor->BoundRecord(g->materials[i]));
            NameEntry(m, g->materials[i].name, number, withNumber);
        } else {
            NameEntry(m, objectName, number, withNumber);
        }
        x.materials.push_back(m);
    }
}

// The table holds exactly the numbers the triangles carry: each object's
// range is filled from its own geometry, with the records its actor binds
// (a shared mesh's entries point at those of whichever user bound last).
void MakeMaterials(SceneExportState& x, const Gathered& g) {
    // A lone prop or figure has nothing to be confused with, so its names stay bare.
    const bool withNumber = x.props + x.figures > 1;
    for (size_t i = 0; i < g.props.size(); ++i) {
        const Actor* prop = g.props[i];
        FillRange(x, prop, prop->internalName, static_cast<int16_t>(i + 1), withNumber);
    }
    // Props first, then figures, as in MakeObjects. Entry i of a range therefore lands at the
    // object's material base plus i, and is handed out under a number one higher.
    for (const FigureRow& row : g.figures)
        FillRange(x, row.materialSource, row.figure->internalName, row.number, withNumber);
}

// ---- progress --------------------------------------------------------

class Progress {
public:
    // Drives the progress display through the user suite. Without that suite the object does
    // nothing and Step always lets the work go on.
    explicit Progress(int32_t steps) : suite_(static_cast<const UserSuite*>(GetPluginHostState().suites.user)), steps_(steps) {
        if (!suite_) return;
        unsigned char text[256] = {};
        ToolboxGetListString(text, kPlugInSuiteTextList, kProgressEntry);
        char line[256] = {};
        // The list text starts with its length byte, 255 at most. The 256 zeroed bytes of line
        // leave room for the closing zero.
        std::memcpy(line, text + 1, text[0]);
        suite_->SetProgressText(line);
        suite_->ReportProgress(0, 0);
    }
    // One more step unless the user cancelled; false once cancelled.
    bool Step() {
        if (!suite_) return true;
        // A cancel is remembered, so the suite is not asked again and the step count stands still
        // from then on.
        if (!cancelled_ && suite_->CheckCancel()) cancelled_ = true;
        if (!cancelled_) suite_->ReportProgress(++done_, steps_);
        return !cancelled_;
    }
    bool Cancelled() const { return cancelled_; }
    void Close() {
        if (!suite_) return;
        // Goes to the full count first, also after a cancel, a failure or steps that were never
        // reported.
        suite_->ReportProgress(steps_, steps_);
        suite_->CloseProgress();
    }

private:
    const UserSuite* suite_;
    int32_t steps_;
    int32_t done_ = 0;
    bool cancelled_ = false;
};

// ---- seams -----------------------------------------------------------

int32_t BaseOf(const std::unordered_map<const Actor*, int32_t>& bases, const Actor* a) {
    // The answer -1 means that the mesh is not part of this export. A base of 0 is valid, so
    // callers test for a negative value.
    const auto found = bases.find(a);
    return found == bases.end() ? -1 : found->second;
}

// The export index of vertex v of mesh: the vertex of the first visible
// exported partner whose weld map sends v to a vertex that partner has,
// else the mesh's own. Entries past either mesh are passed over.
int32_t WeldedIndex(const SceneExportState& x, const Actor* mesh, int32_t own, int32_t v) {
    // The count is limited to kMaxWelds, the size that both weld arrays are read with.
    for (int32_t k = 0; k < std::min(mesh->weldCount, kMaxWelds); ++k) {
        const Actor* partner = mesh->weldPartners[k];
        const int32_t* map = mesh->weldMaps[k];
        if (!partner || partner == mesh || !map || !Visible(partner) || !partner->geometry) continue;
        const int32_t base = BaseOf(x.vertexBases, partner);
        // Being visible is not enough: a partner that was not registered by CountObjects has no
        // exported vertices to point at.
        if (base < 0 || v >= DynArray::Count(map)) continue;
        const int32_t at = map[v];
        // With a partner base of 40, a map entry of 17 for v gives 57. A negative entry falls
        // through to the next partner, and with no match a mesh based at 200 keeps vertex 5 as
        // 205.
        if (at >= 0 && at < partner->geometry->vertexCount) return base + at;
    }
    return own + v;
}

// Every welded vertex of every triangle becomes its partner's vertex; a
// partner that is welded on in turn passes it on, in export order. The
// replacements are composed once over the vertex range, from the last mesh
// back, so the triangles are visited once.
void JoinSeams(SceneExportState& x, ExportArrays& a, Progress& progress) {
    std::vector<int32_t> to(static_cast<size_t>(a.vertices.count));
    // Starts with each vertex standing for itself; vertices that are not welded stay that way.
    for (size_t i = 0; i < to.size(); ++i) to[i] = static_cast<int32_t>(i);
    std::vector<const Actor*> order;
    // One flat list of the meshes in export order, the order in which their vertices lie in the
    // arrays.
    for (const ExportObject& object : x.objects) order.insert(order.end(), object.meshes.begin(), object.meshes.end());
    std::vector<int32_t> changed;
    // From the back, a later partner already has its final replacements when a mesh points at it.
    // Say A's vertex 3 is welded to B's 10, and B's 10 to C's 20: B sets to[10] to 20, then A
    // takes to[10] and gets 20 as well. A partner earlier in the order still stands for itself
    // here, so its vertex is taken as it is.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Actor* mesh = *it;
        if (mesh->weldCount <= 0) continue;
        const int32_t base = BaseOf(x.vertexBases, mesh);
        const int32_t n = mesh->geometry->vertexCount;
        // Subtracting n from the total instead of adding it to base keeps the test free of
        // overflow, and the copy below inside the table.
        if (base < 0 || base > a.vertices.count - n) continue;
        changed.assign(static_cast<size_t>(n), 0);
        for (int32_t v = 0; v < n; ++v) {
            const int32_t at = WeldedIndex(x, mesh, base, v);
            changed[static_cast<size_t>(v)] = at < a.vertices.count ? to[static_cast<size_t>(at)] : base + v;
        }
        std::copy(changed.begin(), changed.end(), to.begin() + base);
        // The answer is ignored: a cancel does not leave the seams half joined. BeginSceneExport
        // looks at it afterwards.
        progress.Step();
    }
    for (int32_t t = 0; t < a.triangles.count; ++t) {
        TriangleIndexRecord& r = a.triangles.items[static_cast<size_t>(t)];
        for (int k = 0; k < kTriangleCorners; ++k) {
            const int32_t v = r.vertices[k];
            // The normal follows the vertex, so both sides of a seam are shaded with one normal.
            // An index outside the vertex range is left alone.
            if (v >= 0 && v < a.vertices.count) r.vertices[k] = r.normals[k] = to[static_cast<size_t>(v)];
        }
    }
}

// ---- begin and end ---------------------------------------------------

void FillHeader(ExportHeader* header, const SceneExportState& x) {
    // The mode is the caller's input and has to survive the memset. The other two inputs were
    // copied into x before this call and are written back from there.
    const int32_t mode = header->mode;
    std::memset(header, 0, sizeof *header);
    header->fileType = kExportFileType;
    CopyName(header->application, kApplicationName);
    header->mode = mode;
    header->setting = x.setting;
    header->keepWinding = x.keepWinding;
    header->ownMaterials = x.ownMaterials;
    // Copying the bits gives the reader exactly this float, with no rounding from a decimal
    // constant.
    std::memcpy(&header->scale, &kExportScaleBits, sizeof header->scale);
}

// The scene's export sink is the host's arrays for the scope.
class InstalledSink {
public:
    // The earlier sink is read in the initialiser list, before the body replaces it. The
    // destructor puts it back on each way out, an exception included.
    InstalledSink(Scene& scene, ExportSink* sink) : scene_(scene), before_(scene.exportSink) { scene.exportSink = sink; }
    ~InstalledSink() { scene_.exportSink = before_; }
    InstalledSink(const InstalledSink&) = delete;
    InstalledSink& operator=(const InstalledSink&) = delete;

private:
    Scene& scene_;
    ExportSink* before_;
};

// Turns a mesh's status into the suite's answers: two values mean lack of memory, and anything
// else that is not zero means that the export cannot be done.
int32_t ExportFailure(int32_t answer) { return answer == kExportNoMemory || answer == -2 ? kPlugInOutOfMemory : kPlugInCannot; }

// Appends object o's meshes; 0 or the suite's answer to a failed mesh.
int32_t ExportOneObject(SceneExportState& x, ExportArrays& a, size_t o, Progress& progress) {
    const bool triangles = x.mode != kExportPolygonWalkMode;
    ExportObject& object = x.objects[o];
    // Set before the meshes run, because the arrays are the sink that receives their geometry and
    // need to know the object and material range it belongs to.
    a.currentObject = static_cast<int32_t>(o);
    a.materialBase = object.materialBase;
    // The current ends of the arrays are where this object starts. GetObjectMesh uses these three
    // starts to make its indices relative.
    object.firstVertex = a.vertices.count;
    object.firstTexCoord = a.texCoords.count;
    object.firstTriangle = a.triangles.count;
    for (Actor* mesh : object.meshes) {
        // The start positions are read anew for each mesh, since the mesh before it has made the
        // arrays longer.
        if (const int32_t answer = mesh->ExportGeometry(a.vertices.count, a.texCoords.count, triangles))
            return ExportFailure(answer);
        progress.Step();
    }
    return 0;
}

// The props, then the universe's other steps (its lights and cameras): a
// cancel by then ends the export. Then the figures' objects, a step after
// each figure; a cancel there lets the rest export.
int32_t ExportObjects(Scene& scene, SceneExportState& x, ExportArrays& a, Progress& progress) {
    InstalledSink installed(scene, &a);
    const size_t count = x.objects.size();
    size_t o = 0;
    // MakeObjects puts the props first, so the first object with a figure ends this loop. The
    // second loop goes on from the same o.
    for (; o < count && !x.objects[o].figure; ++o)
        if (const int32_t answer = ExportOneObject(x, a, o, progress)) return answer;
    for (int32_t i = 0; i < x.lights + x.cameras; ++i) progress.Step();
    if (progress.Cancelled()) return kPlugInStopped;
    for (; o < count; ++o) {
        if (const int32_t answer = ExportOneObject(x, a, o, progress)) return answer;
        // The per-actor switch makes several neighbouring objects of one figure. With three of
        // them the step comes only after the third, which matches one step per figure in the
        // total.
        if (o + 1 == count || x.objects[o + 1].figure != x.objects[o].figure) progress.Step();
    }
    return 0;
}

// Every object, row and material number and count fits its 16-bit field:
// the material slots count one more than the materials.
bool FitsExportNumbers(const SceneExportState& x) {
    // At most 32766 materials pass, since GetMaterialSlots adds one for material 0.
    return x.objects.size() <= kExportNumberLimit &&
           static_cast<size_t>(x.props) + static_cast<size_t>(x.figures) <= kExportNumberLimit &&
           x.materials.size() + 1 <= kExportNumberLimit;
}

// The order of the steps matters: the counts decide how much to reserve, the material table must
// exist before the limits are tested, and seams can only be joined once all the meshes are in the
// arrays. After a failure or a cancel during the export pass the data stays until the next begin
// or end.
int32_t BeginSceneExport(ExportHeader* header) {
    return AtPlugInEdge([&]() -> int32_t {
        SceneExportState& x = State();
        ExportArrays& a = Arrays();
        // A begin without an end frees what the earlier one left.
        x.Clear();
        // Object meshes from an earlier begin point into these arrays, and the Clear before has
        // already dropped them. A plug-in must not use such a mesh after a new begin.
        a.Free();
        if (header) {
            x.keepWinding = header->keepWinding;
            x.ownMaterials = header->ownMaterials;
            // Any mode other than kExportPolygonMode means triangles.
            x.mode = header->mode == kExportPolygonMode ? kExportPolygonWalkMode : kExportTriangleMode;
            FillHeader(header, x);
        } else {
            // Without a header the mode stays as the last begin left it, because Clear does not
            // reset it.
            x.keepWinding = x.ownMaterials = 0;
        }
        Scene* scene = CurrentScene();
        if (!scene) return kPlugInNoDocument;
        scene->NotifyOwner(kPlugInBeginNotice, 0);

        Gathered gathered = Gather(*scene, x);
        MakeObjects(x, gathered);
        if (x.objects.empty()) return kPlugInCannot;
        x.haveObjects = true;
        CountObjects(x);
        MakeMaterials(x, gathered);
        // The casts to 16 bits have already been made in Gather and MakeObjects, so a scene beyond
        // the limit may hold wrapped numbers by now and is dropped as a whole.
        if (!FitsExportNumbers(x)) {
            // Nothing is handed out rather than numbers that wrap.
            x.Clear();
            ShowListMessage(kPlugInSuiteTextList, kExportTooLargeMessage, nullptr);
            return kPlugInCannot;
        }

        const bool triangles = x.mode != kExportPolygonWalkMode;
        // The walk mode stores no triangles and passes -1 in place of a count.
        if (!a.Reserve(x.totals.vertices, x.totals.texCoords, triangles ? x.totals.polygons : -1))
            return kPlugInOutOfMemory;
        // Split objects have to stay within their own vertices, as GetObjectMesh makes the indices
        // relative to each object's first one; a joined seam would point into another object. The
        // walk mode applies the welds as it hands out each face.
        const bool joinSeams = triangles && !x.perActor;
        // An upper limit for the seam part: meshes without welds report no step there, and Close
        // moves the display to the end.
        const int32_t steps =
            x.props + x.lights + x.cameras + x.meshes + x.figures + (joinSeams ? x.props + x.meshes : 0);
        Progress progress(steps);
        const int32_t exported = ExportObjects(*scene, x, a, progress);
        if (exported == 0 && joinSeams) JoinSeams(x, a, progress);
        // The progress closes on every way out of the export pass.
        progress.Close();
        if (exported) return exported;
        // A cancel during the figures or the seams still answers kPlugInStopped, although the
        // arrays are complete.
        return progress.Cancelled() ? kPlugInStopped : 0;
    });
}

int32_t EndSceneExport() {
    return AtPlugInEdge([]() -> int32_t {
        // This also frees object meshes that the plug-in never disposed of, so their pointers end
        // here.
        State().Clear();
        Arrays().Free();
        GetPluginHostState().geometryImport.Free();
        // The owner hears of the end only after the stores are empty. A missing scene is no error,
        // as the memory has been freed either way.
        if (Scene* scene = CurrentScene()) scene->NotifyOwner(kExportEndNotice, 0);
        return 0;
    });
}

// ---- queries ---------------------------------------------------------

template <class T>
bool InRange(T index, size_t count) {
    // The sign is tested before the cast: -1 as a size_t would be a huge number.
    return index >= 0 && static_cast<size_t>(index) < count;
}

int32_t GetViewRect(int16_t* four) {
    return AtPlugInEdge([&]() -> int32_t {
        const Scene* scene = CurrentScene();
        if (!scene || !scene->currentCamera) return kPlugInNoDocument;
        if (!four) return kPlugInBadParameter;
        int32_t r[4];
        scene->GetViewRect(r);  // top, left, bottom, right
        // Height and width come first, then top and left: a rectangle of 10, 20, 490, 660 is
        // answered as 480, 640, 10, 20.
        four[0] = static_cast<int16_t>(r[2] - r[0]);
        four[1] = static_cast<int16_t>(r[3] - r[1]);
        four[2] = static_cast<int16_t>(r[0]);
        four[3] = static_cast<int16_t>(r[1]);
        return 0;
    });
}

// The cast cannot wrap after a successful begin, since FitsExportNumbers has limited the size.
int32_t GetObjectCount(int16_t* out) { return PutPlugInValue(out, static_cast<int16_t>(State().objects.size())); }

int32_t GetObjectInfo(int16_t object, ObjectInfo* out) {
    if (!out) return kPlugInBadParameter;
    const SceneExportState& x = State();
    // Objects start at 1, so 0 is refused here, unlike in GetObjectCounts, where it asks for the
    // totals.
    if (!InRange(object - 1, x.infos.size())) {
        *out = ObjectInfo{};
        return kPlugInBadParameter;
    }
    *out = x.infos[static_cast<size_t>(object - 1)];
    return 0;
}

int32_t GetMaterialCount(int16_t* out) { return PutPlugInValue(out, static_cast<int16_t>(State().materials.size())); }

int32_t GetMaterialSlots(int16_t* out) {
    return PutPlugInValue(out, static_cast<int16_t>(State().materials.size() + 1));
}

int32_t GetMaterial(int16_t material, ExportMaterial* out) {
    if (!out) return kPlugInBadParameter;
    const SceneExportState& x = State();
    *out = DefaultMaterial();
    // A number equal to the table size is valid, because 0 is the default material: with 3 entries
    // the numbers 0 to 3 are answered.
    if (material < 0 || material >= kThreeDMaterialLimit || static_cast<size_t>(material) > x.materials.size())
        return kPlugInBadParameter;
    if (material > 0) *out = x.materials[static_cast<size_t>(material - 1)];
    return 0;
}

// The number is checked against the objects: with more objects than
// materials every object can still be found.
int32_t FindObjectByNumber(int16_t number, int16_t* out) {
    if (!out) return kPlugInBadParameter;
    *out = -1;
    const SceneExportState& x = State();
    if (!x.haveObjects) return kPlugInCannot;
    if (number < 1 || static_cast<size_t>(number) > x.infos.size()) return kPlugInBadParameter;
    for (size_t i = 0; i < x.infos.size(); ++i) {
        // The first match wins. One prop and a figure split into two parts carry the numbers 1, 2,
        // 2, and asking for 2 answers object 2. A number within range that no object carries
        // leaves -1 with status 0, so the caller must look at the value too.
        if (x.infos[i].object == number) {
            *out = static_cast<int16_t>(i + 1);
            break;
        }
    }
    return 0;
}

int32_t GetObjectCounts(int32_t object, ObjectCounts* out) {
    if (!out) return kPlugInBadParameter;
    const SceneExportState& x = State();
    if (object == 0) {
        *out = x.totals;
        return 0;
    }
    if (!InRange(object - 1, x.objects.size())) return kPlugInBadParameter;
    *out = x.objects[static_cast<size_t>(object - 1)].counts;
    return 0;
}

int32_t GetTriangleIndices(int32_t index, TriangleIndexRecord* out) {
    ExportArray<TriangleIndexRecord>& t = Arrays().triangles;
    if (!out || !t.items || !InRange(index, static_cast<size_t>(t.count))) return kPlugInBadParameter;
    TriangleIndexRecord& r = t.items[static_cast<size_t>(index)];
    // This is a reference, so the stored record gets the flags as well as the copy handed out.
    r.edgeFlags = kHandedOutEdges;
    *out = r;
    return 0;
}

// Takes its index from 0, over the whole export and not per object.
int32_t GetPoint(const ExportArray<Vec3>& array, int32_t index, float* three) {
    if (!three || !array.items || !InRange(index, static_cast<size_t>(array.count))) return kPlugInBadParameter;
    const Vec3& p = array.items[static_cast<size_t>(index)];
    three[0] = p.x;
    three[1] = p.y;
    three[2] = p.z;
    return 0;
}

int32_t GetVertex(int32_t index, float* three) { return GetPoint(Arrays().vertices, index, three); }
int32_t GetNormal(int32_t index, float* three) { return GetPoint(Arrays().normals, index, three); }

// V is mirrored over the tracked range on the way out; the store keeps it.
int32_t GetTexCoord(int32_t index, float* two) {
    if (!two) return kPlugInBadParameter;
    const ExportArrays& a = Arrays();
    // An export without any texture coordinates answers 0, 0 for whatever index is asked.
    // GetTriangle needs this to succeed on untextured scenes.
    if (!a.texCoords.items || a.texCoords.count == 0) {
        two[0] = two[1] = 0.0f;
        return 0;
    }
    if (!InRange(index, static_cast<size_t>(a.texCoords.count))) return kPlugInBadParameter;
    const TextureVertex& uv = a.texCoords.items[static_cast<size_t>(index)];
    two[0] = uv.u;
    // The mirrored values stay within the same range: with V from 0 to 2, a V of 0.5 becomes 1.5.
    two[1] = a.minV + a.maxV - uv.v;
    return 0;
}

int32_t GetPolygonTotal(int32_t* out) { return PutPlugInValue(out, State().totals.polygons); }

int32_t GetTriangle(int32_t index, ExportTriangleRecord* out) {
    if (!out) return kPlugInBadParameter;
    const ExportArray<TriangleIndexRecord>& t = Arrays().triangles;
    if (!t.items || !InRange(index, static_cast<size_t>(t.count))) return kPlugInBadParameter;
    const TriangleIndexRecord& r = t.items[static_cast<size_t>(index)];
    *out = ExportTriangleRecord{};
    out->object = r.object;
    out->flags = kHandedOutEdges;
    out->material = r.material;
    for (int k = 0; k < kTriangleCorners; ++k) {
        // The first corner that cannot be read ends the call; the record then holds the corners
        // before it and zeros after.
        if (const int32_t status = GetVertex(r.vertices[k], out->positions[k])) return status;
        if (const int32_t status = GetNormal(r.normals[k], out->normals[k])) return status;
        if (const int32_t status = GetTexCoord(r.texCoords[k], out->texCoords[k])) return status;
    }
    return 0;
}

// ---- object meshes ---------------------------------------------------

int32_t GetObjectMesh(int16_t object, ObjectMesh** out) {
    // Builds a self-contained description of one object from the stored triangles. The index
    // triples and texture coordinates are owned by the store, while vertices and normals are read
    // directly from the export arrays. The mesh is therefore valid until it is disposed of or the
    // export is ended or begun again.
    return AtPlugInEdge([&]() -> int32_t {
        if (!out) return kPlugInBadParameter;
        *out = nullptr;
        SceneExportState& x = State();
        const ExportArrays& a = Arrays();
        if (!x.haveObjects || !a.triangles.items) return kPlugInCannot;
        // The mesh names its object in one byte: a later object is refused,
        // not handed out under the number of an earlier one.
        if (!InRange(object - 1, x.objects.size()) || object > kObjectIndexLimit) return kPlugInBadParameter;
        const ExportObject& o = x.objects[static_cast<size_t>(object - 1)];
        ObjectInfo& info = x.infos[static_cast<size_t>(object - 1)];
        auto store = std::make_unique<ObjectMeshStore>();

        // Own index triples, relative to the object's first vertex and
        // texture coordinate; the stored records stay as they are.
        const int32_t count = std::clamp(o.counts.polygons, 0, a.triangles.count - o.firstTriangle);
        // Nine numbers per triangle: three vertices, three normals, three texture coordinates, so
        // triangle 2 takes entries 18 to 26. The full size is set before the loop because the refs
        // keep pointers into this vector, and a later growth would leave them dangling.
        store->indices.resize(static_cast<size_t>(count) * 9);
        store->refs.resize(static_cast<size_t>(count));
        const bool textured = o.counts.texCoords > 0;
        for (int32_t t = 0; t < count; ++t) {
            const TriangleIndexRecord& r = a.triangles.items[static_cast<size_t>(o.firstTriangle + t)];
            int32_t* triple = store->indices.data() + static_cast<size_t>(t) * 9;
            for (int k = 0; k < kTriangleCorners; ++k) {
                triple[k] = r.vertices[k] - o.firstVertex;
                // The normals use the vertex start too, since they lie parallel to the vertices.
                triple[3 + k] = r.normals[k] - o.firstVertex;
                triple[6 + k] = textured ? r.texCoords[k] - o.firstTexCoord : 0;
            }
            store->refs[static_cast<size_t>(t)] = PolygonRef{kTriangleCorners, triple, triple + 3, triple + 6};
        }
        // Own texture coordinates, V mirrored over the export's range.
        const int32_t uvs = std::clamp(o.counts.texCoords, 0, a.texCoords.count - o.firstTexCoord);
        store->texCoords.reserve(static_cast<size_t>(uvs) * 2);
        for (int32_t i = 0; i < uvs; ++i) {
            const TextureVertex& uv = a.texCoords.items[static_cast<size_t>(o.firstTexCoord + i)];
            store->texCoords.push_back(uv.u);
            store->texCoords.push_back(a.minV + a.maxV - uv.v);
        }
        // Bounds over the object's vertices; six zeros without any.
        const int32_t vertices = std::clamp(o.counts.vertices, 0, a.vertices.count - o.firstVertex);
        float bounds[6] = {0, 0, 0, 0, 0, 0};
        for (int32_t i = 0; i < vertices; ++i) {
            const Vec3& p = a.vertices.items[static_cast<size_t>(o.firstVertex + i)];
            const float c[3] = {p.x, p.y, p.z};
            for (int axis = 0; axis < 3; ++axis) {
                // The first vertex sets both ends on each axis. Starting from the zeros would
                // stretch the box to the origin. The order is minimum then maximum for x, y and z.
                if (i == 0 || c[axis] < bounds[2 * axis]) bounds[2 * axis] = c[axis];
                if (i == 0 || c[axis] > bounds[2 * axis + 1]) bounds[2 * axis + 1] = c[axis];
            }
        }
        // Stored in the info as well, so GetObjectInfo answers the bounds from now on.
        std::copy(std::begin(bounds), std::end(bounds), info.bounds);

        ObjectMesh& m = store->mesh;
        m.firstObject = info.firstObject;
        m.object = info.object;
        std::copy(std::begin(bounds), std::end(bounds), m.bounds);
        std::copy(std::begin(info.values), std::end(info.values), m.values);
        m.two = 2;
        m.part.objectIndex = static_cast<uint8_t>(object);
        m.part.edgeFlags = kHandedOutEdges;
        m.part.polygons = count;
        m.part.vertices = vertices;
        m.part.normals = vertices;
        m.part.texCoords = uvs;
        m.part.polygonRefs = store->refs.empty() ? nullptr : store->refs.data();
        m.part.firstVertex = vertices > 0 ? &a.vertices.items[static_cast<size_t>(o.firstVertex)].x : nullptr;
        m.part.firstNormal = vertices > 0 && a.normals.count >= o.firstVertex + vertices
                                 ? &a.normals.items[static_cast<size_t>(o.firstVertex)].x
                                 : nullptr;
        m.part.firstTexCoord = uvs > 0 ? store->texCoords.data() : nullptr;
        // The address is taken before the store is moved into the map. The move hands over
        // ownership without moving the store itself, so the pointers in the mesh stay valid.
        ObjectMesh* handed = &store->mesh;
        x.objectMeshes.emplace(handed, std::move(store));
        *out = handed;
        return 0;
    });
}

int32_t DisposeObjectMesh(ObjectMesh* mesh) {
    // The pointer is only looked up, never followed, so null, a foreign pointer or a second
    // disposal is refused instead of being freed.
    return State().objectMeshes.erase(mesh) ? 0 : kPlugInBadParameter;
}

// ---- the polygon walk ------------------------------------------------

// The next exported face of the walk, filled into polygon; false past the
// last object.
bool NextPolygon(SceneExportState& x, ExportPolygon* out) {
    // The three walk positions live in x, so each call continues where the last one stopped. The
    // loop headers reset the inner position only when an outer one advances; the return in the
    // middle skips them and keeps the place.
    for (; InRange(x.walkObject, x.objects.size()); ++x.walkObject, x.walkMesh = 0) {
        const ExportObject& object = x.objects[static_cast<size_t>(x.walkObject)];
        for (; InRange(x.walkMesh, object.meshes.size()); ++x.walkMesh, x.walkPolygon = 0) {
            const Actor* mesh = object.meshes[static_cast<size_t>(x.walkMesh)];
            const Geometry* g = mesh->geometry;
            const int32_t base = BaseOf(x.vertexBases, mesh);
            const int32_t texBase = BaseOf(x.texCoordBases, mesh);
            // The smaller of the stated count and the real array size, so a wrong count cannot
            // lead past the corner indices.
            const int32_t corners = std::min(g->cornerCount, DynArray::Count(g->cornerVertexIndices));
            while (x.walkPolygon < g->polygonCount) {
                // Advances before the tests, so a face that is passed over is not met again and
                // the next call starts behind the one returned.
                const int32_t p = x.walkPolygon++;
                const GeometryPolygon* polygon = GeometryPolygonAt(g, p);
                if (!IsExportedFace(polygon)) continue;
                const int32_t n = polygon->cornerCount;
                if (polygon->firstCorner < 0 || polygon->firstCorner > corners - n) continue;
                const int32_t* vertex = g->cornerVertexIndices + polygon->firstCorner;
                // One bad vertex index drops the whole face, rather than handing out an index into
                // some other mesh.
                if (std::any_of(vertex, vertex + n, [g](int32_t v) { return v < 0 || v >= g->vertexCount; })) continue;
                const int32_t* uvs = nullptr;
                const int32_t textured =
                    ExportTextureVertexCount(g->textureData) > 0 ? ExportTextureCorners(g->textureData, p, n, &uvs) : 0;
                out->object = static_cast<int16_t>(x.walkObject + 1);
                out->cornerCount = static_cast<int16_t>(n);
                // The caller's three arrays must have room for n entries; their size is not passed
                // in.
                for (int32_t c = 0; c < n; ++c) {
                    // The weld is applied for one step only, without following a partner that is
                    // welded on in turn as JoinSeams does.
                    out->vertices[c] = out->normals[c] = WeldedIndex(x, mesh, base, vertex[c]);
                    // Corners without a texture coordinate of their own get index 0.
                    out->texCoords[c] = c < textured ? texBase + uvs[c] : 0;
                }
                // The extra 1 makes room for the default material 0: base 5 and material 2 give
                // number 8, which GetMaterial finds at entry 7.
                out->material = object.materialBase + polygon->material + 1;
                return true;
            }
        }
    }
    return false;
}

// Triangle mode can be read in any order. In the walk mode the index is only checked against the
// total: 0 starts again, and any other value gives the next face, so a plug-in has to ask in
// sequence.
int32_t GetExportPolygon(int32_t index, ExportPolygon* polygon) {
    SceneExportState& x = State();
    if (!polygon || !polygon->vertices || !polygon->normals || !polygon->texCoords) return kPlugInBadParameter;
    if (index < 0 || index >= x.totals.polygons) return kPlugInBadParameter;
    if (x.mode == kExportTriangleMode) {
        const ExportArray<TriangleIndexRecord>& t = Arrays().triangles;
        if (!t.items || index >= t.count) return kPlugInBadParameter;
        const TriangleIndexRecord& r = t.items[static_cast<size_t>(index)];
        polygon->object = r.object;
        polygon->cornerCount = kTriangleCorners;
        polygon->material = r.material;
        std::copy(std::begin(r.vertices), std::end(r.vertices), polygon->vertices);
        std::copy(std::begin(r.normals), std::end(r.normals), polygon->normals);
        std::copy(std::begin(r.texCoords), std::end(r.texCoords), polygon->texCoords);
        return 0;
    }
    if (x.mode != kExportPolygonWalkMode) return 0;
    if (index == 0) x.walkObject = x.walkMesh = x.walkPolygon = 0;
    // The walk can run out before the counted total, as faces with unusable corners are passed
    // over.
    return NextPolygon(x, polygon) ? 0 : kPlugInCannot;
}

// ---- the rest --------------------------------------------------------

int32_t GetCallbackWords(int32_t** a, int32_t** b) {
    if (!a || !b) return kPlugInBadParameter;
    *a = &State().callbackWords[0];
    *b = &State().callbackWords[1];
    return 0;
}

int32_t SetCallbackWords(int32_t a, int32_t b) {
    SceneExportState& x = State();
    x.callbackWords[0] = a;
    x.callbackWords[1] = b;
    // Remembers which record was current when the words were set.
    x.callbackRecord = GetPluginHostState().currentRecord;
    return 0;
}

// At most 255 characters are shown; a longer text is cut.
int32_t ShowPlugInMessage(const char* text) {
    return AtPlugInEdge([&]() -> int32_t {
        if (!text) return kPlugInBadParameter;
        unsigned char shown[256] = {};
        const void* end = std::memchr(text, 0, kMessageLimit);
        // Without a closing zero in the first 255 bytes the text is cut there. A text of 5
        // characters gives a length byte of 5, a text of 300 gives 255, and the 256 bytes of shown
        // hold the length and the longest text exactly.
        const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - text) : kMessageLimit;
        shown[0] = static_cast<unsigned char>(length);
        std::memcpy(shown + 1, text, length);
        ToolboxSetAlertTexts(shown, nullptr, nullptr, nullptr);
        ShowCenteredPlainAlert(kPlainAlert);
        return 0;
    });
}

}  // namespace

// Drops the results of an export but keeps what was set for it: the setting, mode, per-actor
// switch, parameters, flag and callback words. Values set before a begin therefore survive the
// Clear inside it.
void SceneExportState::Clear() {
    lights = cameras = props = meshes = figures = 0;
    objects.clear();
    infos.clear();
    materials.clear();
    haveObjects = false;
    totals = ObjectCounts{};
    vertexBases.clear();
    texCoordBases.clear();
    walkObject = walkMesh = walkPolygon = 0;
    // Releases the stores behind the meshes that were handed out.
    objectMeshes.clear();
}

void SetExportSetting(int16_t setting) { State().setting = setting; }
int32_t GetExportMode() { return State().mode; }
// Read while an export begins, so it has to be set beforehand; changing it later does not regroup
// existing objects.
void SetObjectPerActor(int16_t on) { State().perActor = on; }

void SetExportParameters(const int32_t* four) {
    int32_t* to = State().parameters;
    // A null pointer resets all four to zero.
    for (int i = 0; i < 4; ++i) to[i] = four ? four[i] : 0;
}

void SetExportFlag(const int32_t* word) { State().flag = word ? *word : 0; }

void CrossProduct(const float* a, const float* b, float* out) {
    Vec3 product;
    // The product is complete before out is written, so out may be the same array as a or b.
    Vec3{a[0], a[1], a[2]}.Cross(product, Vec3{b[0], b[1], b[2]});
    out[0] = product.x;
    out[1] = product.y;
    out[2] = product.z;
}

void NormalizeVector(float* vector, float* length) {
    const Vec3 v{vector[0], vector[1], vector[2]};
    const float l = Vec3Length(v);
    // A zero vector is left as it is, avoiding a division by zero, and its length of 0 tells the
    // caller.
    if (l > 0.0f)
        for (int i = 0; i < 3; ++i) vector[i] /= l;
    *length = l;
}

// Sets only the export entries; the table's other entries are left as they were.
void FillSceneExportEntries(ThreeDFileFormatSuite& t) {
    t.GetObjectMesh = &GetObjectMesh;
    t.DisposeObjectMesh = &DisposeObjectMesh;
    t.GetCallbackWords = &GetCallbackWords;
    t.SetCallbackWords = &SetCallbackWords;
    t.BeginSceneExport = &BeginSceneExport;
    t.GetViewRect = &GetViewRect;
    t.GetObjectCount = &GetObjectCount;
    t.GetObjectInfo = &GetObjectInfo;
    t.GetMaterialCount = &GetMaterialCount;
    t.GetMaterial = &GetMaterial;
    t.FindObjectByNumber = &FindObjectByNumber;
    t.GetMaterialSlots = &GetMaterialSlots;
    t.GetObjectCounts = &GetObjectCounts;
    t.GetTriangleIndices = &GetTriangleIndices;
    t.GetVertex = &GetVertex;
    t.GetNormal = &GetNormal;
    t.GetTexCoord = &GetTexCoord;
    t.GetPolygonTotal = &GetPolygonTotal;
    t.GetTriangle = &GetTriangle;
    t.EndSceneExport = &EndSceneExport;
    t.ShowPlugInMessage = &ShowPlugInMessage;
    t.GetExportPolygon = &GetExportPolygon;
}
