// Material records of figures and actors: random default colours.
// The record itself (CreateMaterialRecord, FreeMaterialRecord) is in
// engine/math/MaterialRecord.h; the figure's chain in Figure.h.
#pragma once

class Scene;
struct MaterialRecord;

// KdColor red, green and blue in [0, 1], KaColor (0, 0, 0, 1) and KsColor
// red, green and blue in [0, 0.2], both other fourth components 1, drawn
// from the scene's material-colour generator (Scene::materialColours;
// without a scene, one of the process's own, started alike in every
// process). The process's random generator and table are left as they
// were. Every other field keeps its value. Nothing for null.
void RandomizeMaterialColours(MaterialRecord* record, Scene* scene);
