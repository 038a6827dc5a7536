// Rasterisation and depth as Direct3D 9 does them, on the window's own framebuffer or the layer's: where an
// interpolant is read (the pixel centre, on integer coordinates), which of two triangles sharing an edge
// owns the pixels on it (the top-left rule: the triangle for which it is a top or a left edge), and how the
// depth buffer of each format quantises and ties (a draw within one step of the buffer's format ties with
// the one before it: LESSEQUAL lets it through, LESS does not).
#include "platform/gl/GlDrawing.h"

#include <cstdint>

namespace vorask {
namespace {

constexpr D3DCOLOR kRed = 0xFF800000;
constexpr D3DCOLOR kGreen = 0xFF008000;

// Two triangles whose shared edge runs through pixel centres, drawn added together: each pixel of the
// edge must show exactly one of them, the one the top-left rule gives it.
struct SharedEdge {
    const char* name;
    Vertex owner[3];    // drawn green: the edge is its top or left edge
    Vertex other[3];    // drawn red: the edge is its bottom or right edge
    int from[2], to[2]; // pixel centres on the edge, both ends included
};

class RasterTest : public GlDrawingTest {
protected:
    void AddTogether() {
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
};

TEST_F(RasterTest, TrianglesSharingAnEdgeCoverEachPixelOnItOnceByTheTopLeftRule) {
    AddTogether();
    const auto v = [](float x, float y, D3DCOLOR color) { return At(x, y, 0.5f, color); };
    const SharedEdge edges[] = {
        {"a vertical edge (the right triangle's left edge)",
         {v(100, 20, kGreen), v(140, 60, kGreen), v(100, 100, kGreen)},
         {v(100, 20, kRed), v(100, 100, kRed), v(60, 60, kRed)},
         {100, 30},
         {100, 90}},
        {"a horizontal edge (the lower triangle's top edge)",
         {v(160, 60, kGreen), v(240, 60, kGreen), v(200, 100, kGreen)},
         {v(160, 60, kRed), v(200, 20, kRed), v(240, 60, kRed)},
         {170, 60},
         {230, 60}},
        {"a diagonal down to the right (the upper right triangle's left edge)",
         {v(250, 20, kGreen), v(300, 20, kGreen), v(300, 70, kGreen)},
         {v(250, 20, kRed), v(300, 70, kRed), v(250, 70, kRed)},
         {255, 25},
         {295, 65}},
        {"a diagonal down to the left (the lower right triangle's left edge)",
         {v(100, 140, kGreen), v(100, 200, kGreen), v(40, 200, kGreen)},
         {v(100, 140, kRed), v(40, 200, kRed), v(40, 140, kRed)},
         {95, 145},
         {45, 195}},
    };
    std::vector<Vertex> scene;
    for (const SharedEdge& edge : edges) {
        scene.insert(scene.end(), std::begin(edge.owner), std::end(edge.owner));
        scene.insert(scene.end(), std::begin(edge.other), std::end(edge.other));
    }
    Draw(scene);
    for (const SharedEdge& edge : edges) {
        const int steps = std::max(std::abs(edge.to[0] - edge.from[0]), std::abs(edge.to[1] - edge.from[1]));
        for (int i = 0; i <= steps; ++i) {
            const int x = edge.from[0] + (edge.to[0] - edge.from[0]) * i / steps;
            const int y = edge.from[1] + (edge.to[1] - edge.from[1]) * i / steps;
            ExpectColor(Pixel(x, y), 0, 128, 0,
                        std::string(edge.name) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                            "): once, by the triangle it is a top or left edge of",
                        2);
        }
    }
    ExpectColor(Pixel(99, 60), 128, 0, 0, "left of the vertical edge");
    ExpectColor(Pixel(200, 59), 128, 0, 0, "above the horizontal edge");
    ExpectColor(Pixel(274, 46), 128, 0, 0, "below the first diagonal");
    ExpectColor(Pixel(70, 169), 128, 0, 0, "above the second diagonal");
}

TEST_F(RasterTest, InterpolantsAreReadAtThePixelCentres) {
    // Each vertex carries its own position in pixels plus a quarter; a pixel shader that reads it at pixel
    // centre (x, y) sees x + 0.25 and y + 0.25, and shows 64 times how far the fractions are from a quarter,
    // around one half: 128 at the centre itself, a 1/128 pixel miss already shows as 255 or 0.
    UseShaders("vs_2_0\ndef c0, 160, -120, 0, 0\ndef c1, 160.25, 120.25, 0, 0\ndcl_position v0\n"
               "mov oPos, v0\nmul r0, v0.xyxx, c0\nadd oT0, r0, c1\n",
               "ps_2_0\ndef c0, -0.25, 64, 0.5, 0\ndcl t0.xy\nfrc r0.xy, t0\nadd r0.xy, r0, c0.x\n"
               "mad r0.xy, r0, c0.y, c0.z\nmov r0.zw, c0.w\nmov oC0, r0\n");
    Draw({At(-20, -20, 0.5f, 0), At(360, -20, 0.5f, 0), At(-20, 260, 0.5f, 0), At(360, -20, 0.5f, 0),
          At(360, 260, 0.5f, 0), At(-20, 260, 0.5f, 0)});
    for (int y = 5; y < kHeight; y += 46) {
        for (int x = 3; x < kWidth; x += 53) {
            ExpectColor(Pixel(x, y), 128, 128, 0,
                        "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")", 2);
        }
    }
}

// One depth format's steps: a device of its own, and pairs of quads drawn red then green over the same
// pixels, the green one at a depth a given distance behind the red one.
struct DepthCase {
    const char* name;
    double first;  // the red quad's depth, in steps of the format
    double second; // the green quad's
    bool tie;      // both round to the same step
};

struct DepthFormat {
    const char* name;
    D3DFORMAT format;
    double steps; // 2^bits - 1
    std::vector<DepthCase> cases;
};

std::ostream& operator<<(std::ostream& out, const DepthFormat& format) {
    return out << format.name;
}

// Quarter steps keep both quads' depths in one step however the format rounds; the far end of the range
// is left to D16, where a float still tells quarter steps apart.
const DepthFormat kFormats[] = {
    {"D16",
     D3DFMT_D16,
     65535.0,
     {{"exactly equal, near", 2.25, 2.25, true},
      {"within one step, near", 2.125, 2.375, true},
      {"one step apart, near", 2.25, 3.25, false},
      {"exactly equal, far", 65533.25, 65533.25, true},
      {"within one step, far", 65533.125, 65533.375, true},
      {"one step apart, far", 65533.25, 65534.25, false}}},
    {"D24X8",
     D3DFMT_D24X8,
     16777215.0,
     {{"exactly equal", 2000.25, 2000.25, true},
      {"within one step", 2000.125, 2000.375, true},
      {"one step apart", 2000.25, 2001.25, false}}},
    {"D24S8",
     D3DFMT_D24S8,
     16777215.0,
     {{"within one step", 2000.125, 2000.375, true}, {"one step apart", 2000.25, 2001.25, false}}},
#if !VORASK_DRAWING_IN_BROWSER // WebGL 2 has no 32-bit integer depth (DepthFormatTest.D32IsRefused...)
    {"D32",
     D3DFMT_D32,
     4294967295.0,
     {{"exactly equal", 307210.25, 307210.25, true},
      {"90 steps apart, within one 24-bit step", 307210.25, 307300.25, false}}},
#endif
};

class DepthFormatTest : public GlDrawingTest, public testing::WithParamInterface<DepthFormat> {
protected:
    DepthFormatTest() { depthFormat_ = GetParam().format; }
};

TEST_P(DepthFormatTest, DepthsWithinOneStepOfTheFormatTieAndOneStepApartDoNot) {
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    const DepthFormat& format = GetParam();
    for (const DWORD function : {D3DCMP_LESSEQUAL, D3DCMP_LESS}) {
        device_->SetRenderState(D3DRS_ZFUNC, function);
        const char* functionName = function == D3DCMP_LESS ? "LESS" : "LESSEQUAL";
        for (const DepthCase& c : format.cases) {
            const auto quad = [](float z, D3DCOLOR color) {
                return std::vector<Vertex>{At(40, 40, z, color),   At(280, 40, z, color),
                                           At(40, 200, z, color),  At(280, 40, z, color),
                                           At(280, 200, z, color), At(40, 200, z, color)};
            };
            std::vector<Vertex> scene = quad(static_cast<float>(c.first / format.steps), 0xFFFF0000);
            const auto second = quad(static_cast<float>(c.second / format.steps), 0xFF00FF00);
            scene.insert(scene.end(), second.begin(), second.end());
            Draw(scene);
            // A tie passes LESSEQUAL only; a farther quad fails both.
            const bool greenWins = c.tie && function == D3DCMP_LESSEQUAL;
            ExpectColor(Pixel(160, 120), greenWins ? 0 : 255, greenWins ? 255 : 0, 0,
                        std::string(format.name) + ", " + c.name + ", " + functionName);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DepthFormatTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<DepthFormat>& info) { return info.param.name; });

#if VORASK_DRAWING_IN_BROWSER
// WebGL 2's only 32-bit depth is a float, which quantises otherwise: a device cannot have D32 there.
TEST_F(RasterTest, D32IsRefusedWhereTheOnly32BitDepthIsAFloat) {
    D3DPRESENT_PARAMETERS presentation = Windowed(window_, D3DFMT_D32);
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(direct3D_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentation, &device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
}
#endif

} // namespace
} // namespace vorask
