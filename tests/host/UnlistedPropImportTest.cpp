// A prop that a scene file declares and reads but that no "addActor" line
// adds is not part of the scene: the import leaves it out of the object tree
// and out of the mesh, and the scene frees it when it goes.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/math/MathStateTesting.h"
#include "host/KimbrelImporter.h"
#include "host/LoadedSceneCache.h"
#include "host/ModuleResources.h"
#include "platform/host/HostProgram.h"
#include "platform/host/HostTesting.h"
#include "platform/quillon/VorizMesh.h"
#include "platform/quillon/VorizMeshTesting.h"
#include "tests/host/HostSceneTestSupport.h"
#include "tests/host/ScriptedHostUi.h"

#ifdef VORIZ_SAMPLE_DATA
namespace {

using Voriz::KimbrelImporter;
using Voriz::VorizMesh;

// The sample (91 vertices when imported whole) with a prop "stray" more:
// the ball's OBJ (6 vertices) under UNIVERSE, and with listed, an
// "addActor stray" line for it.
std::string SampleWithStray(const std::string& sample, bool listed) {
    std::string scene = sample;
    const std::string stray =
        "prop stray\n\t{\n\tstorageOffset 0 0 0\n\tobjFileGeom 0 0 :Runtime:Geometries:Sample:Ball.obj\n\t}\n"
        "prop stray\n\t{\n\tname Stray\n\ton\n\tbend 1\n\thidden 0\n\tparent UNIVERSE\n\t}\n";
    const size_t doc = scene.find("doc\n");
    EXPECT_NE(doc, std::string::npos);
    scene.insert(doc, stray);
    if (listed) {
        const size_t hat = scene.find("\taddActor hat\n");
        EXPECT_NE(hat, std::string::npos);
        scene.insert(hat, "\taddActor stray\n");
    }
    return scene;
}

class UnlistedPropImportTest : public HostUniverseTest {
protected:
    void SetUp() override {
        HostUniverseTest::SetUp();
        CopySample(*folder_);
        std::ifstream in(folder_->Host("Wave.pz3"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::ofstream(folder_->Host("Stray.pz3"), std::ios::binary) << SampleWithStray(text.str(), false);
        std::ofstream(folder_->Host("Listed.pz3"), std::ios::binary) << SampleWithStray(text.str(), true);

        HostResetStateForTesting();
        QuillonResetStateForTesting();
        HostInstallUi(&ui_);
        HostSetDriveRoot('T', folder_->Host().c_str());
        module_ = std::make_unique<LinkedModuleResources>();
        ASSERT_NE(module_->instance(), nullptr);
        ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    }
    void TearDown() override {
        objects_.shut_down();
        LoadedSceneCache& cache = TheLoadedSceneCache();
        delete cache.universe;
        cache.universe = nullptr;
        module_.reset();
        HostSetDriveRoot('T', nullptr);
        HostInstallUi(nullptr);
        HostResetStateForTesting();
        QuillonResetStateForTesting();
        HostUniverseTest::TearDown();
    }

    // Imports the whole file with both dialogs confirmed; the names the
    // object tree offered; the mesh, or null.
    VorizMesh* Import(const char* file, std::vector<std::string>* treeNames) {
        ui_.dialogScripts.push_back(Press(IDOK));
        ui_.dialogScripts.push_back([treeNames](CDialog& dialog) {
            for (HostTreeItem* item : TreeItems(dialog)) treeNames->push_back(item->text);
            dialog.PressButton(IDOK);
        });
        KimbrelImporter importer;
        importer.import_file(file, objects_);
        if (objects_.count == 0) return nullptr;
        auto* object = static_cast<GRTTIObject*>(objects_.at(objects_.count - 1));
        return static_cast<VorizMesh*>(object->cast_to_(VorizMesh::gTypeInfo_));
    }

    MathStateScope math_;  // the sine table of the rotations
    ScriptedHostUi ui_;
    std::unique_ptr<LinkedModuleResources> module_;
    GCollection objects_{4, 4, 1};
};

bool Offers(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

TEST_F(UnlistedPropImportTest, APropNoLineAddsIsNeitherInTheTreeNorInTheMesh) {
    std::vector<std::string> strayTree;
    VorizMesh* stray = Import("T:\\Stray.pz3", &strayTree);
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->vertexCount, 91) << "the sample's own vertices only";
    EXPECT_TRUE(Offers(strayTree, "Ball"));
    EXPECT_FALSE(Offers(strayTree, "Stray"));

    // The same prop with its line is imported: the six vertices of its OBJ.
    std::vector<std::string> listedTree;
    VorizMesh* listed = Import("T:\\Listed.pz3", &listedTree);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->vertexCount, 91 + 6);
    EXPECT_TRUE(Offers(listedTree, "Stray"));
}

}  // namespace
#endif
