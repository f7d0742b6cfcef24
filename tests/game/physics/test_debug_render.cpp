/*
 * Checks the draw calls that colliders and characters send to the installed IDebugDraw.
 * RecordingDraw turns each call into a line of text, so a whole sequence, with its numbers and
 * colours, can be compared in one EXPECT_EQ. It also keeps the last world matrix, so a test can
 * see where local points land, and the pointers given to the triangle call, so a test can confirm
 * the mesh's own arrays were passed. The DebugRender fixture installs the recorder after the
 * physics setup and removes it before teardown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/services/IDebugDraw.h"
#include "game/physics/CollisionMesh.h"
#include "tests/game/physics/MeshBytes.h"
#include "tests/game/physics/PhysicsFixture.h"

namespace {

// Records every call as text; the world matrix is kept to check where it puts points.
class RecordingDraw : public IDebugDraw {
 public:
  // Calls are kept in the order they arrive; tests compare the whole list.
  std::vector<std::string> calls;
  // Zero until the first setWorldTransform; place() is meaningful only after one.
  D3DXMATRIX world{};
  // Starts clockwise, so a renderer that saves the mode and restores it after drawing will set
  // this value again last.
  CullMode cull = kCullClockwise;
  // These are kept so a test can compare them with the mesh's own arrays.
  const void* triangleVertices = nullptr;
  const uint32_t* triangleIndices = nullptr;

  void setWorldTransform(const D3DXMATRIX& m) override {
    world = m;
    calls.push_back("world");
  }
  void drawDebugAxes() override { calls.push_back("axes"); }
  void drawDebugViewCone(float, uint32_t, float) override { calls.push_back("cone"); }
  void drawDebugFrustum(const CameraComp&, uint32_t) override { calls.push_back("frustum"); }
  void drawDebugText(float, float, uint32_t, const char*) override { calls.push_back("text"); }
  void drawDebugLine(const D3DXVECTOR3& a, const D3DXVECTOR3& b, uint32_t colour) override {
    // Four decimals keep a probe end such as 4.1999 apart from 4.2000.
    add("line %.4f %.4f %.4f -> %.4f %.4f %.4f %08X", a.x, a.y, a.z, b.x, b.y, b.z, colour);
  }
  void drawDebugBox(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour) override {
    add("box %.3f %.3f %.3f -> %.3f %.3f %.3f %08X", x0, y0, z0, x1, y1, z1, colour);
  }
  void drawDebugCapsule(float radius, float height, uint32_t colour) override {
    add("capsule %.3f %.3f %08X", radius, height, colour);
  }
  void drawIndexedTriangleList(const void* vertices, uint32_t vertexCount, uint32_t stride, const uint32_t* indices,
                               uint32_t triangles) override {
    triangleVertices = vertices;
    triangleIndices = indices;
    add("triangles %u vertices stride %u, %u triangles", vertexCount, stride, triangles);
  }
  void clearTexture(uint32_t stage) override { add("texture %u cleared", stage); }
  CullMode getCullMode() const override { return cull; }
  void setCullMode(CullMode mode) override {
    cull = mode;
    add("cull %u", static_cast<unsigned>(mode));
  }

  // Where the recorded world matrix puts a local point.
  Vector3 place(const Vector3& local) const {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &local, &world);
    return Vector3(out.x, out.y, out.z);
  }

 private:
  // snprintf truncates any text longer than 159 characters to fit the 160-byte buffer.
  template <typename... Args>
  void add(const char* format, Args... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, args...);
    calls.emplace_back(buffer);
  }
};

class DebugRender : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    // Installed after the base setup, so that nothing drawn during world setup is recorded.
    IDebugDraw::install(&draw);
  }
  void TearDown() override {
    // Uninstalled first because the recorder is a member that dies with the fixture, and the
    // installed drawer must not point at it afterwards.
    IDebugDraw::install(nullptr);
    PhysicsFixture::TearDown();
  }
  RecordingDraw draw;
};

using Calls = std::vector<std::string>;

// The box is drawn around the local origin at plus or minus its half extents (1, 0.5, 2), and the
// pose goes in the world matrix. Under a quarter turn about y, local (1, 0, 0) becomes (0, 0, -1);
// adding the origin (3, 0.5, -1) gives (3, 0.5, -2).
TEST_F(DebugRender, ABoxColliderOutlinesItsBoxAtTheBodysPose) {
  DynamicRigidbodyComp* box = addBox("crate", Vector3(3.0f, 0.5f, -1.0f), Vector3(1.0f, 0.5f, 2.0f), 0.0f);
  D3DXQUATERNION quarter;
  D3DXVECTOR3 y(0, 1, 0);
  D3DXQuaternionRotationAxis(&quarter, &y, 3.14159265f / 2);
  box->setTransform(Vector3(3.0f, 0.5f, -1.0f), quarter);
  box->getCollider()->renderDebug();
  EXPECT_EQ(draw.calls, (Calls{"world", "box -1.000 -0.500 -2.000 -> 1.000 0.500 2.000 FF7D7DFF"}));
  // A quarter turn about y takes local +x to world -z.
  const Vector3 p = draw.place(Vector3(1, 0, 0));
  EXPECT_NEAR(p.x, 3.0f, 1e-4f);
  EXPECT_NEAR(p.y, 0.5f, 1e-4f);
  EXPECT_NEAR(p.z, -2.0f, 1e-4f);
}

TEST_F(DebugRender, ACharacterDrawsItsCapsuleAndARedGroundProbeLine) {
  // A capsule of radius 0.3 whose height the recorder reports as 1; the probe ends 0.8001 below
  // the origin at y = 5.
  KinematicCharacterRigidbodyComp* c = addCharacter("hero", Vector3(1.0f, 5.0f, 2.0f));
  c->getCollider()->renderDebug();
  c->renderDebug();
  // The probe is half the capsule's box height (0.3 + 0.5) and a hair more.
  EXPECT_EQ(draw.calls, (Calls{"world", "capsule 0.300 1.000 FF7D7DFF", "world",
                               "line 1.0000 5.0000 2.0000 -> 1.0000 4.1999 2.0000 FFFF0000"}));
  EXPECT_NEAR(draw.place(Vector3(0, 0, 0)).y, 0.0f, 1e-6f) << "the probe line is drawn in world space";
}

// floor(10, 2) gives a flat box at y = 2 from -5 to 5. The renderer then clears texture stage 0,
// switches culling, draws 4 vertices with a stride of 12 bytes (three floats), and sets back the
// mode that getCullMode reported.
TEST_F(DebugRender, ATriangleMeshColliderAlsoDrawsItsTrianglesUnculledAndRestoresTheCullMode) {
  MeshBytes bytes = MeshBytes::floor(10.0f, 2.0f);
  MemoryDataProvider provider(bytes.bytes());
  CollisionMesh mesh("floor");
  ASSERT_TRUE(mesh.read(provider));
  Entity* ground = makeEntity("ground", Vector3(0, 0, 0));
  ColliderComp* collider = addCollider(ground);
  ASSERT_TRUE(collider->createTriangleMesh(&mesh));
  // With no body, the collider's pose comes from lastOrigin, so the world matrix lifts local
  // points by 1 in y.
  collider->lastOrigin = Vector3(0, 1.0f, 0);  // no body: the pose of the last sync
  collider->debugColour = 0xFF00FF00;
  collider->renderDebug();
  EXPECT_EQ(draw.calls, (Calls{"world", "box -5.000 2.000 -5.000 -> 5.000 2.000 5.000 FF00FF00", "texture 0 cleared",
                               "cull 1", "triangles 4 vertices stride 12, 2 triangles", "cull 2"}));
  // The triangle call receives the mesh's arrays themselves, which the renderer does not copy.
  EXPECT_EQ(draw.triangleVertices, static_cast<const void*>(mesh.getVertices()));
  EXPECT_EQ(draw.triangleIndices, mesh.getIndices());
  EXPECT_NEAR(draw.place(Vector3(0, 0, 0)).y, 1.0f, 1e-6f);
}

// Covers two separate off switches: the collider's own flag, and having no drawer installed. The
// character's probe line is checked in the second state.
TEST_F(DebugRender, NothingIsDrawnWhenSwitchedOffOrWithoutADrawer) {
  DynamicRigidbodyComp* box = addBox("crate", Vector3(0, 0.5f, 0), Vector3(0.5f, 0.5f, 0.5f), 0.0f);
  box->getCollider()->debugDrawEnabled = false;
  box->getCollider()->renderDebug();
  EXPECT_TRUE(draw.calls.empty());
  box->getCollider()->debugDrawEnabled = true;
  IDebugDraw::install(nullptr);
  box->getCollider()->renderDebug();
  KinematicCharacterRigidbodyComp* c = addCharacter("hero", Vector3(0, 3.0f, 0));
  c->renderDebug();
  EXPECT_TRUE(draw.calls.empty());
}

}  // namespace
