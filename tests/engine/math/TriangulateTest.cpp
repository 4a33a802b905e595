#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/GeometryGroups.h"
#include "engine/math/Triangulate.h"
#include "engine/port/DynArray.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using TriangulateTest = MathTest;

struct P2 {
    double x = 0, y = 0;
};

const double kPi = 3.14159265358979323846;

double SignedArea(const std::vector<P2>& p) {
    double sum = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) sum += p[j].x * p[i].y - p[i].x * p[j].y;
    return sum / 2;
}

double TriangleArea(const P2& a, const P2& b, const P2& c) {
    return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

// Even-odd test; p must not lie on the outline.
bool Inside(const std::vector<P2>& polygon, const P2& p) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const P2 &a = polygon[i], &b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// The plane a polygon is laid in: the outline's (x, y) mapped to 3D.
enum class Plane { kXY, kTilted, kXYReversed };

Vec3 Embed(const P2& p, Plane plane) {
    switch (plane) {
        case Plane::kXY:
            return Vec3{static_cast<float>(p.x), static_cast<float>(p.y), 0};
        case Plane::kTilted:
            return Vec3{static_cast<float>(p.x), static_cast<float>(0.6 * p.y), static_cast<float>(0.8 * p.y + 1)};
        case Plane::kXYReversed:
            return Vec3{static_cast<float>(p.x), static_cast<float>(-p.y), 2};
    }
    return Vec3{};
}

// One face over the outline's points, vertex i at corner i.
Geometry* PolygonMesh(const std::vector<P2>& outline, Plane plane) {
    Geometry* g = NewDefaultGeometry();
    std::vector<int32_t> corners;
    for (size_t i = 0; i < outline.size(); ++i) {
        AddVertices(g, {Embed(outline[i], plane)});
        corners.push_back(static_cast<int32_t>(i));
    }
    AddGeometryPolygon(g, corners.data(), static_cast<int32_t>(corners.size()), nullptr, 0, kPolygonFace, nullptr, 0,
                       nullptr, 0);
    return g;
}

// count - 1 corners along the x axis, then one above the start.
std::vector<P2> LineAndApex(int count) {
    std::vector<P2> p;
    for (int i = 0; i + 1 < count; ++i) p.push_back({static_cast<double>(i), 0.0});
    p.push_back({0.0, 1.0});
    return p;
}

std::vector<P2> RegularPolygon(int n, double radius) {
    std::vector<P2> p;
    for (int i = 0; i < n; ++i) p.push_back({radius * std::cos(2 * kPi * i / n), radius * std::sin(2 * kPi * i / n)});
    return p;
}

std::vector<P2> Star(int points, double outer, double inner) {
    std::vector<P2> p;
    for (int i = 0; i < 2 * points; ++i) {
        const double r = i % 2 ? inner : outer, a = kPi * i / points;
        p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return p;
}

std::vector<P2> Comb(int teeth) {
    std::vector<P2> p{{0, 0}, {2.0 * teeth, 0}};
    for (int t = teeth - 1; t >= 0; --t) {
        p.push_back({2.0 * t + 2, 5});
        p.push_back({2.0 * t + 1, 5});
        p.push_back({2.0 * t + 1, 1});
        if (t > 0) p.push_back({2.0 * t, 1});
    }
    p.push_back({0, 5});
    return p;
}

std::vector<P2> Spiral(int turns) {
    // A thick spiral arm: out along the outer curve, back along the inner one.
    std::vector<P2> outer, inner;
    const int steps = turns * 24;
    for (int i = 0; i <= steps; ++i) {
        const double a = 2 * kPi * i / 24, r = 1 + 0.5 * a;
        outer.push_back({(r + 0.8) * std::cos(a), (r + 0.8) * std::sin(a)});
        inner.push_back({r * std::cos(a), r * std::sin(a)});
    }
    std::vector<P2> p(outer.begin(), outer.end());
    p.insert(p.end(), inner.rbegin(), inner.rend());
    std::reverse(p.begin(), p.end());  // counter-clockwise
    return p;
}

// Every visible piece of the mesh made from outline: triangles (at most
// limit corners) of the polygon's winding, each inside the outline, whose
// areas add up to the outline's.
void ExpectInsideAndComplete(const Geometry* g, const std::vector<P2>& outline, int32_t limit) {
    const double area = SignedArea(outline);
    const double sign = area > 0 ? 1 : -1;
    double total = 0;
    int32_t pieces = 0;
    for (int32_t p = 0; p < g->polygonCount; ++p) {
        const GeometryPolygon* q = GeometryPolygonAt(g, p);
        if (q->flags & kPolygonHidden) continue;
        ++pieces;
        const std::vector<int32_t> c = Corners(g, p);
        ASSERT_GE(c.size(), 3u);
        ASSERT_LE(static_cast<int32_t>(c.size()), limit) << "piece " << p;
        std::vector<P2> piece;
        for (int32_t v : c) piece.push_back(outline[static_cast<size_t>(v)]);
        const double a = SignedArea(piece);
        EXPECT_GE(a * sign, -1e-9 * std::fabs(area)) << "piece " << p << " turns the wrong way";
        total += a;
        if (std::fabs(a) < 1e-9 * std::fabs(area) || c.size() != 3) continue;
        const double weights[4][3] = {{1.0 / 3, 1.0 / 3, 1.0 / 3}, {0.6, 0.2, 0.2}, {0.2, 0.6, 0.2}, {0.2, 0.2, 0.6}};
        for (const auto& w : weights) {
            const P2 s{w[0] * piece[0].x + w[1] * piece[1].x + w[2] * piece[2].x,
                       w[0] * piece[0].y + w[1] * piece[1].y + w[2] * piece[2].y};
            EXPECT_TRUE(Inside(outline, s)) << "piece " << p << " reaches outside at (" << s.x << ", " << s.y << ")";
        }
    }
    EXPECT_GT(pieces, 0);
    EXPECT_NEAR(total, area, 1e-9 * std::fabs(area) + 1e-6);
}

TEST_F(TriangulateTest, ConvexPolygonsSplitFromTheFirstCorner) {
    // The pentagon: (0 1 2), then the rest (2 3 4 0) gives (2 3 4), and the
    // rest of that is (4 0 2).
    MeshHolder g(PolygonMesh(RegularPolygon(5, 1), Plane::kXY));
    TriangulateGeometry(g.get(), 3, nullptr);
    ASSERT_EQ(g->polygonCount, 4);
    EXPECT_NE(GeometryPolygonAt(g.get(), 0)->flags & kPolygonHidden, 0u);
    const std::vector<std::vector<int32_t>> expected = {{0, 1, 2}, {2, 3, 4}, {4, 0, 2}};
    for (int32_t p = 1; p < 4; ++p) {
        EXPECT_EQ(GeometryPolygonAt(g.get(), p)->flags & kPolygonHidden, 0u);
        EXPECT_EQ(Corners(g.get(), p), expected[static_cast<size_t>(p - 1)]);
    }

    struct Case {
        int corners, limit;
        std::vector<std::vector<int32_t>> pieces;  // empty: untouched
    } cases[] = {
        {4, 4, {}},
        {4, 3, {{0, 1, 2}, {2, 3, 0}}},
        {6, 4, {{0, 1, 2}, {2, 3, 4}, {4, 5, 0, 2}}},
        {6, 5, {{0, 1, 2}, {2, 3, 4, 5, 0}}},
        {5, 2, {{0, 1, 2}, {2, 3, 4}, {4, 0, 2}}},  // limits below 3 count as 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.corners) + " corners, limit " + std::to_string(c.limit));
        MeshHolder h(PolygonMesh(RegularPolygon(c.corners, 1), Plane::kXY));
        TriangulateGeometry(h.get(), c.limit, nullptr);
        ASSERT_EQ(h->polygonCount, 1 + static_cast<int32_t>(c.pieces.size()));
        EXPECT_EQ(GeometryPolygonAt(h.get(), 0)->flags & kPolygonHidden, c.pieces.empty() ? 0u : kPolygonHidden);
        for (size_t p = 0; p < c.pieces.size(); ++p)
            EXPECT_EQ(Corners(h.get(), static_cast<int32_t>(p + 1)), c.pieces[p]);
    }
}

TEST_F(TriangulateTest, PiecesLieInsideAndCoverThePolygon) {
    struct Case {
        const char* label;
        std::vector<P2> outline;
    } cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}},
        {"hexagon", RegularPolygon(6, 2)},
        {"circle of 64", RegularPolygon(64, 5)},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        // The first corner turns the right way but its triangle holds the notch.
        {"notched square", {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}},
        {"L shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}},
        {"chevron", {{0, 0}, {2, 1}, {4, 0}, {4, 2}, {2, 3}, {0, 2}}},
        {"star", Star(10, 5, 2)},
        {"thin star", Star(7, 10, 0.5)},
        {"comb", Comb(8)},
        {"spiral", Spiral(3)},
        // Enough reflex corners for the ear test to look them up by area.
        {"long comb", Comb(60)},
        {"star of 200 points", Star(200, 10, 6)},
        {"long spiral", Spiral(8)},
        {"U", {{0, 0}, {5, 0}, {5, 5}, {4, 5}, {4, 1}, {1, 1}, {1, 5}, {0, 5}}},
        // Degenerate outlines.
        {"collinear midpoints", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}},
        {"repeated position", {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"spike of zero width", {{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 4}, {1, 2}, {0, 2}}},
        {"hole through a bridge", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}}},
        // Every ear at an end of the line; the ear across the whole polygon
        // must still find the corners on the line.
        {"line of 400 corners and an apex", LineAndApex(400)},
    };
    for (Plane plane : {Plane::kXY, Plane::kTilted, Plane::kXYReversed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + " in plane " + std::to_string(static_cast<int>(plane)));
            MeshHolder g(PolygonMesh(c.outline, plane));
            TriangulateGeometry(g.get(), 3, nullptr);
            ExpectInsideAndComplete(g.get(), c.outline, 3);
            // Each polygon of n corners gives n - 2 triangles.
            const int32_t n = static_cast<int32_t>(c.outline.size());
            EXPECT_EQ(g->polygonCount, n == 3 ? 1 : 1 + n - 2);
        }
    }
}

TEST_F(TriangulateTest, LargerLimitsKeepPiecesInside) {
    for (int32_t limit : {4, 5, 8}) {
        SCOPED_TRACE(limit);
        const std::vector<P2> outline = Comb(6);
        MeshHolder g(PolygonMesh(outline, Plane::kXY));
        TriangulateGeometry(g.get(), limit, nullptr);
        ExpectInsideAndComplete(g.get(), outline, limit);
    }
}

TEST_F(TriangulateTest, ZeroAreaAndCrossedPolygons) {
    // All corners on one line: no corner turns, the polygon stays whole.
    MeshHolder flat(PolygonMesh({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, Plane::kXY));
    TriangulateGeometry(flat.get(), 3, nullptr);
    EXPECT_EQ(flat->polygonCount, 1);
    EXPECT_EQ(GeometryPolygonAt(flat.get(), 0)->flags & kPolygonHidden, 0u);

    // A lopsided bow tie has no true ear; it still ends as triangles over its
    // corners (a symmetric one has a zero normal and stays whole).
    MeshHolder bowTie(PolygonMesh({{0, 0}, {3, 3}, {3, 0}, {0, 1}}, Plane::kXY));
    TriangulateGeometry(bowTie.get(), 3, nullptr);
    int32_t visible = 0;
    for (int32_t p = 0; p < bowTie->polygonCount; ++p)
        if (!(GeometryPolygonAt(bowTie.get(), p)->flags & kPolygonHidden)) {
            ++visible;
            EXPECT_EQ(+GeometryPolygonAt(bowTie.get(), p)->cornerCount, 3);
        }
    EXPECT_EQ(visible, 2);
}

TEST_F(TriangulateTest, PiecesCarryThePolygonsAttributes) {
    MeshHolder g(NewGeometry(64));
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}});
    AddTextureVertices(g.get(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const int32_t corners[4] = {0, 1, 2, 3}, uv[4] = {3, 2, 1, 0};
    const uint32_t groups[2] = {0x5u, 0x80000000u};
    int16_t failed = 0;
    const Vec3 extra[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    g->vertexNormals = static_cast<Vec3*>(DynArray::Append(g->vertexNormals, extra, 4, &failed));
    g->vertexNormalCount = 5;
    const int32_t normals[4] = {1, 2, 3, 4};
    ASSERT_EQ(AddGeometryPolygon(g.get(), corners, 4, uv, 4, kPolygonFaceOutline, groups, 0, normals, 0x30u), 1);
    // A quad whose texture polygon has fewer corners gets no texture corners.
    const int32_t quad2[4] = {0, 1, 2, 3}, uv2[3] = {0, 1, 2};
    ASSERT_EQ(AddGeometryPolygon(g.get(), quad2, 4, uv2, 3, kPolygonFace, nullptr, 0, nullptr, 0), 1);
    Vec3* perPolygon = static_cast<Vec3*>(DynArray::Create(2, sizeof(Vec3), 0));
    perPolygon[0] = Vec3{1, 2, 3};
    perPolygon[1] = Vec3{4, 5, 6};

    TriangulateGeometry(g.get(), 3, &perPolygon);
    ASSERT_EQ(g->polygonCount, 6);
    ASSERT_EQ(DynArray::Count(perPolygon), 6);
    for (int32_t p = 2; p < 4; ++p) {
        SCOPED_TRACE(p);
        const GeometryPolygon* q = GeometryPolygonAt(g.get(), p);
        EXPECT_EQ(+q->kind, kPolygonFaceOutline);
        EXPECT_EQ(+q->smoothing, 0x30u);
        EXPECT_EQ(GetPolygonGroupWord(g.get(), q, 0), 0x5u);
        EXPECT_EQ(GetPolygonGroupWord(g.get(), q, 1), 0x80000000u);
        EXPECT_TRUE(VecNear(perPolygon[p], Vec3{1, 2, 3}, 0.0f));
        // Texture and normal corners follow the vertex corners.
        const std::vector<int32_t> c = Corners(g.get(), p), t = TextureCorners(g.get(), p);
        ASSERT_EQ(t.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const size_t at = static_cast<size_t>(k);
            EXPECT_EQ(t[at], 3 - c[at]);
            EXPECT_EQ(g->cornerNormalIndices[GeometryPolygonAt(g.get(), p)->firstCorner + k], c[at] + 1);
        }
    }
    for (int32_t p = 4; p < 6; ++p) {
        EXPECT_TRUE(TextureCorners(g.get(), p).empty());
        EXPECT_TRUE(VecNear(perPolygon[p], Vec3{4, 5, 6}, 0.0f));
    }
    EXPECT_EQ(DynArray::Count(g->polygonNormals), 6);
    EXPECT_EQ(DynArray::GrowStep(g->cornerVertexIndices), 1000);
    EXPECT_EQ(DynArray::GrowStep(g->vertices), 500);
    DynArray::Free(perPolygon);
}

TEST_F(TriangulateTest, OnlyVisibleValidFacesAreSplit) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 2, 0}});
    AddPolygon(g.get(), {0, 1, 2, 3, 4}, kPolygonLine);
    AddPolygon(g.get(), {0, 1, 2, 3, 4}, kPolygonPoints);
    AddPolygon(g.get(), {0, 1, 2, 3, 4});
    HidePolygon(g.get(), 2);
    AddPolygon(g.get(), {0, 1, 2, 7, 4});  // names a vertex that does not exist
    TriangulateGeometry(g.get(), 3, nullptr);
    EXPECT_EQ(g->polygonCount, 4);
    EXPECT_EQ(GeometryPolygonAt(g.get(), 0)->flags & kPolygonHidden, 0u);
    EXPECT_EQ(GeometryPolygonAt(g.get(), 1)->flags & kPolygonHidden, 0u);
    // The bad polygon is left to the validation, which hides it.
    EXPECT_NE(GeometryPolygonAt(g.get(), 3)->flags & kPolygonHidden, 0u);
    TriangulateGeometry(nullptr, 3, nullptr);
}

TEST_F(TriangulateTest, TexturePolygonsArePaddedToPairWithPieces) {
    // Two polygons added before the texture part: texture polygon i would
    // otherwise pair with the wrong piece.
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    AddPolygon(g.get(), {0, 1, 2, 3});
    AddTextureVertices(g.get(), {{0, 0}, {1, 0}, {1, 1}});
    AddTexturedPolygon(g.get(), {0, 1, 2}, {0, 1, 2});
    ASSERT_EQ(g->textureData->texturePolygonCount, 1);
    TriangulateGeometry(g.get(), 3, nullptr);
    ASSERT_EQ(g->polygonCount, 4);
    EXPECT_EQ(g->textureData->texturePolygonCount, 4);
    EXPECT_TRUE(TextureCorners(g.get(), 2).empty());
    EXPECT_TRUE(TextureCorners(g.get(), 3).empty());
}

TEST_F(TriangulateTest, ManyCornersStayLinear) {
    // A 3000-corner star: pieces are appended directly, without the
    // intermediate rest polygons, so the corner array grows by 3 per triangle.
    const std::vector<P2> outline = Star(1500, 10, 9);
    MeshHolder g(PolygonMesh(outline, Plane::kXY));
    TriangulateGeometry(g.get(), 3, nullptr);
    EXPECT_EQ(g->polygonCount, 1 + 2998);
    EXPECT_EQ(g->cornerCount, 3000 + 3 * 2998);
    double total = 0;
    for (int32_t p = 1; p < g->polygonCount; ++p) {
        const std::vector<int32_t> c = Corners(g.get(), p);
        total += TriangleArea(outline[static_cast<size_t>(c[0])], outline[static_cast<size_t>(c[1])],
                              outline[static_cast<size_t>(c[2])]);
    }
    EXPECT_NEAR(total, SignedArea(outline), 1e-6 * SignedArea(outline));
}

TEST_F(TriangulateTest, AFaceRoundOneTriangleManyTimes) {
    // 3000 corners over three vertices: thousands of corners share each
    // position. The pieces are those the search corner by corner gives
    // (1502 polygons in all), over the three vertices only.
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    std::vector<int32_t> corners;
    for (int32_t i = 0; i < 3000; ++i) corners.push_back(i % 3);
    ASSERT_EQ(AddGeometryPolygon(g.get(), corners.data(), 3000, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0), 1);
    TriangulateGeometry(g.get(), 3, nullptr);
    EXPECT_EQ(g->polygonCount, 1502);
    EXPECT_NE(GeometryPolygonAt(g.get(), 0)->flags & kPolygonHidden, 0u);
    for (int32_t p = 1; p < g->polygonCount; ++p)
        for (int32_t v : Corners(g.get(), p)) ASSERT_TRUE(v >= 0 && v < 3) << "piece " << p;
    EXPECT_EQ(ValidateGeometry(g.get()), kGeometryValid);
}

}  // namespace
