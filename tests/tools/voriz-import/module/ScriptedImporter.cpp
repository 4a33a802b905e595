// A stand-in of the Voriz module for the program's tests: it registers
// "Voriz::KimbrelImporter", whose import follows a script read from the
// "scene" file, one command a line:
//   frames N        runs "Voriz Import" over frames 1..N (with its range
//                   checks); a dialog ended otherwise ends the import
//   box TEXT        an error message box
//   info TEXT       an information text
//   progress F      the module's per-frame text of 1-based frame F
//   question TEXT   the key-frame question; the import ends unless the
//                   answer is 1
//   keys F...       a one-triangle mesh with a vertex key at each 1-based
//                   frame F (its vertices moved by F), put into the objects
// It lets the tests reach what the real module gives only on faults:
// frames without a key, refused keys, repeated messages.
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host/CDialog.h"
#include "platform/host/G3D_Importer.h"
#include "platform/host/HostModule.h"
#include "platform/host/HostResources.h"
#include "platform/host/HostUi.h"
#include "platform/quillon/VorizMesh.h"

namespace {

HINSTANCE gModuleInstance = nullptr;

constexpr HostStringResource kStrings[] = {{1, "Script...|Script (*.pz3)|*.pz3"}};

constexpr HostControlResource kImportControls[] = {
    {HostControlKind::Edit, 1002, nullptr, 0},     {HostControlKind::Edit, 1003, nullptr, 0},
    {HostControlKind::CheckBox, 1009, "&Rotate model", 0}, {HostControlKind::Edit, 1004, nullptr, 0},
    {HostControlKind::DefaultPushButton, 1, "&Next >", 0}, {HostControlKind::PushButton, 2, "&Cancel", 0},
};

constexpr HostDialogResource kDialogs[] = {
    {14378, "Voriz Import", "MS Sans Serif", 8, 134, 135, kImportControls, 6},
};

class ImportDialog : public GDialog {
public:
    ImportDialog(HINSTANCE instance, long frames) : GDialog(instance, 14378), end(frames), highest(frames) {}
    void DoDataExchange(CDataExchange* exchange) override {
        DDX_Check(exchange, 1009, rotate);
        DDX_Text(exchange, 1004, statistics);
        DDX_Text(exchange, 1002, start);
        DDV_MinMaxLong(exchange, start, 1, highest);
        DDX_Text(exchange, 1003, end);
        DDV_MinMaxLong(exchange, end, start, highest);
    }

    int32_t rotate = 1;
    CString statistics = "Frames: script";
    long start = 1;
    long end;
    long highest;
};

// A one-triangle mesh with keys at the given 1-based frames; null when a
// key is refused.
Voriz::VorizMesh* KeyedMesh(std::istringstream& frames) {
    auto* mesh = new Voriz::VorizMesh;
    mesh->set_vertex_count(3);
    mesh->set_face_count(1);
    for (long i = 0; i < 3; ++i) mesh->faces[0].index[i] = i;
    bool first = true;
    for (long frame = 0; frames >> frame;) {
        const double x = static_cast<double>(frame);
        mesh->vertices[0] = Vector3D(x, 0, 0);
        mesh->vertices[1] = Vector3D(x + 1, 0, 0);
        mesh->vertices[2] = Vector3D(x, 1, 0);
        Voriz::VertexKeyTrack& track = mesh->vertex_track();
        if ((first ? track.insert_first_key(frame - 1) : track.insert_key(frame - 1)) == 0) {
            delete mesh;
            return nullptr;
        }
        first = false;
    }
    return mesh;
}

}  // namespace

extern "C" HOST_EXPORT const HostResourceTable HostModuleResources = {kHostResourceVersion, kStrings, 1, kDialogs, 1};

extern "C" HOST_EXPORT int32_t DllMain(HINSTANCE instance, uint32_t reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) gModuleInstance = instance;
    return 1;
}

namespace Voriz {

class KimbrelImporter : public G3D_Importer {
    G_RTTI_DECLARE(KimbrelImporter);

public:
    void import_file(const char* file, GCollection& objects) override {
        std::ifstream script(file);
        for (std::string line; std::getline(script, line);) {
            std::istringstream words(line);
            std::string command;
            words >> command;
            std::string rest;
            std::getline(words >> std::ws, rest);
            if (command == "frames") {
                ImportDialog dialog(gModuleInstance, std::stol(rest));
                if (dialog.DoModal() != IDOK) return;
            } else if (command == "box") {
                GMessageBox(kHostStyleError, rest.c_str());
            } else if (command == "info") {
                MsgBox::PutInfo(rest.c_str());
            } else if (command == "progress") {
                MsgBox::PutInfo(kHostTextProgress, file, static_cast<int>(std::stol(rest)));
            } else if (command == "question") {
                if (GMessageBox(kHostStyleQuestion, rest.c_str()) != IDOK) return;
            } else if (command == "keys") {
                std::istringstream frames(rest);
                if (VorizMesh* mesh = KeyedMesh(frames)) objects.v_insert(static_cast<GRTTIObject*>(mesh));
            }
        }
    }
};

G_RTTI_DEFINE(KimbrelImporter, "Voriz::KimbrelImporter", &gModuleInstance, G3D_Importer)

}  // namespace Voriz
