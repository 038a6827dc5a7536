// Our Direct3D 9 layer drawing on a private Xvfb (Mesa's llvmpipe), checked the way conformance suites check
// a rasterizer: known primitives, then the colour of chosen pixels with a small tolerance.
#include "platform/gl/GlDrawing.h"
#include "support/ShaderRuleBreaks.h"

#include <gmock/gmock.h>

#include <climits>
#include <functional>

namespace vorask {
namespace {

// The samples sit well inside each triangle, so edge rules cannot decide the outcome. At y = 150
// the red triangle's edges are at x = 22.5 and 77.5, and the pixel read is x = 50. A layer that
// swapped the red and blue bytes of D3DCOLOR would still pass the green check but fail the other
// two.
TEST_F(GlDrawingTest, ColouredTrianglesLandOnTheirPixelsInRedGreenBlueOrder) {
    // D3DCOLOR is 0xAARRGGBB: three triangles in the left, middle and right thirds.
    Draw({At(10, 200, 0.5f, 0xFFFF0000), At(50, 40, 0.5f, 0xFFFF0000), At(90, 200, 0.5f, 0xFFFF0000),
          At(120, 200, 0.5f, 0xFF00FF00), At(160, 40, 0.5f, 0xFF00FF00), At(200, 200, 0.5f, 0xFF00FF00),
          At(230, 200, 0.5f, 0xFF0000FF), At(270, 40, 0.5f, 0xFF0000FF), At(310, 200, 0.5f, 0xFF0000FF)});
    ExpectColor(Pixel(50, 150), 255, 0, 0, "red triangle");
    ExpectColor(Pixel(160, 150), 0, 255, 0, "green triangle");
    ExpectColor(Pixel(270, 150), 0, 0, 255, "blue triangle");
    // The apexes are at y = 40, so y = 20 is above all three triangles; x = 105 below falls in the
    // gap between the red corner at 90 and the green one at 120.
    ExpectColor(Pixel(160, 20), 0, 0, 0, "the clear colour above them");
    ExpectColor(Pixel(105, 150), 0, 0, 0, "between the triangles");
}

TEST_F(GlDrawingTest, CounterClockwiseCullingDropsWhatRunsCounterClockwiseOnScreen) {
    // The setting names the winding to drop, as seen on screen. OpenGL counts window y upwards and
    // Direct3D counts it downwards, so a layer that flips the picture without also flipping the
    // winding would keep the wrong triangle of the two.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Left: clockwise on screen (y runs down), kept. Right: counter-clockwise, culled.
    Draw({At(20, 200, 0.5f, 0xFFFFFFFF), At(80, 40, 0.5f, 0xFFFFFFFF), At(140, 200, 0.5f, 0xFFFFFFFF),
          At(180, 200, 0.5f, 0xFFFFFFFF), At(300, 200, 0.5f, 0xFFFFFFFF), At(240, 40, 0.5f, 0xFFFFFFFF)});
    ExpectColor(Pixel(80, 150), 255, 255, 255, "the clockwise triangle");
    // At y = 150 the right triangle would span x = 198.75 to 281.25, so black at x = 240 can come
    // from culling but not from a miss.
    ExpectColor(Pixel(240, 150), 0, 0, 0, "the culled counter-clockwise triangle");
}

TEST_F(GlDrawingTest, DepthTestLessEqualKeepsTheNearestAndLetsEqualDepthsThrough) {
    // All three states matter: the test itself, the write that leaves red's 0.25 behind for green
    // to be compared with, and the comparison that lets an equal depth through.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    // A quad is two triangles at one constant depth, both wound clockwise on screen, so that
    // culling of counter-clockwise faces would not remove either half.
    const auto quad = [](float left, float z, D3DCOLOR color) {
        return std::vector<Vertex>{At(left, 40, z, color),        At(left + 100, 40, z, color),
                                   At(left, 200, z, color),       At(left + 100, 40, z, color),
                                   At(left + 100, 200, z, color), At(left, 200, z, color)};
    };
    // The quads go into one list, and triangles of a list are drawn in its order. Red comes before
    // the farther green on purpose: without a depth test green would paint over it. Red covers x =
    // 20 to 120 and green 80 to 180, so x = 100 is in both and x = 160 in green alone.
    std::vector<Vertex> scene;
    for (const auto& part :
         {quad(20, 0.25f, 0xFFFF0000), quad(80, 0.75f, 0xFF00FF00),    // far green behind near red
          quad(200, 0.5f, 0xFF0000FF), quad(200, 0.5f, 0xFFFFFF00)}) { // equal: later wins
        scene.insert(scene.end(), part.begin(), part.end());
    }
    Draw(scene);
    ExpectColor(Pixel(100, 120), 255, 0, 0, "the nearer red quad over the farther green one");
    ExpectColor(Pixel(160, 120), 0, 255, 0, "the green quad where nothing is nearer");
    // Blue and yellow share the same corners and z = 0.5, so their interpolated depths are
    // identical. With a strict LESS the later yellow quad would be rejected and blue would stay.
    ExpectColor(Pixel(250, 120), 255, 255, 0, "equal depth passes LESSEQUAL");
}

TEST_F(GlDrawingTest, ColourFactorBlendingIsSourceTimesSourcePlusDestinationTimesItsComplement) {
    // With these factors each channel becomes s * s + d * (1 - s), where s is the triangle's
    // colour and d the colour already in the target. The factors differ per channel, so a layer
    // that used source alpha instead would give plain source colour here, since alpha is 1.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    const D3DCOLOR source = 0xFF8040FF;      // (0.502, 0.251, 1.0)
    const D3DCOLOR destination = 0xFF336699; // (0.2, 0.4, 0.6)
    // The destination colour is handed over beside the vertices and has to be in the target before
    // the triangle is blended over it. At y = 200 the triangle spans about x = 27 to 293, so the
    // pixel read at x = 160 is covered.
    Draw({At(0, 240, 0.5f, source), At(160, 0, 0.5f, source), At(320, 240, 0.5f, source)}, destination);
    const double s[3] = {128 / 255.0, 64 / 255.0, 1.0};
    const double d[3] = {0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0};
    // Works out one channel in floating point and rounds once at the end. Red: 0.502 * 0.502 + 0.2
    // * 0.498 = 0.3516, times 255 is 89.65, so 90. Green comes to 92. Blue has s = 1, which
    // removes the destination and gives 255.
    const auto expected = [&](int c) {
        return static_cast<int>(std::lround((s[c] * s[c] + d[c] * (1 - s[c])) * 255));
    };
    // The last argument leaves room for the rounding that an 8-bit target adds to the factors and
    // products, which the calculation above does not imitate.
    ExpectColor(Pixel(160, 200), expected(0), expected(1), expected(2), "blended", 3);
}

TEST_F(GlDrawingTest, PixelCentresAreOnIntegerCoordinatesAsInDirect3D9) {
    // A strip from x = 99.5 to 100.5 holds only the centre of pixel column 100 in Direct3D 9.
    Draw({At(99.5f, 0, 0.5f, 0xFFFFFFFF), At(100.5f, 0, 0.5f, 0xFFFFFFFF), At(99.5f, 240, 0.5f, 0xFFFFFFFF),
          At(100.5f, 0, 0.5f, 0xFFFFFFFF), At(100.5f, 240, 0.5f, 0xFFFFFFFF),
          At(99.5f, 240, 0.5f, 0xFFFFFFFF)});
    // OpenGL puts pixel centres at half coordinates. Without a half-pixel shift the strip's two
    // edges would run exactly through the centres of columns 99 and 100, and the tie rule for
    // edges would choose the column. With the shift the centre of column 100 is in the middle of
    // the strip, and both neighbours are half a pixel outside it.
    ExpectColor(Pixel(99, 120), 0, 0, 0, "column 99");
    ExpectColor(Pixel(100, 120), 255, 255, 255, "column 100");
    ExpectColor(Pixel(101, 120), 0, 0, 0, "column 101");
}

TEST_F(GlDrawingTest, AWindowResizedAfterCreationShowsTheBackBufferStretchedOverIt) {
    // The back buffer keeps its creation size, as in Direct3D: left half red, right half green.
    const auto frame = [&] {
        // A D3DRECT holds two corners, not a corner and a size, and the second corner is
        // exclusive: the green half starts at column kWidth / 2 and ends with column kWidth - 1.
        const D3DRECT right{kWidth / 2, 0, kWidth, kHeight};
        // The order counts: the whole target turns red first, then the second Clear paints its one
        // rectangle over it. No geometry is needed, so the scene below stays empty.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0);
        device_->Clear(1, &right, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
        device_->BeginScene();
        device_->EndScene();
        // An ASSERT inside a lambda returns from the lambda alone. After a failed Present the test
        // carries on, and the colour checks further down fail as well.
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    };
    // One frame goes out at the creation size, so the resize hits a device that has already
    // presented and may hold on to the old window size.
    frame();
    RECT outside{}, client{};
    GetWindowRect(window_, &outside);
    GetClientRect(window_, &client);
    // MoveWindow takes the outer size, while the picture fills the client area. A client rectangle
    // starts at 0, 0, so its right and bottom are its width and height, and the difference from
    // the outer size is what the borders and caption take up.
    const int frameWidth = (outside.right - outside.left) - client.right;
    const int frameHeight = (outside.bottom - outside.top) - client.bottom;
    // With the frame's share added, the client area becomes exactly twice the back buffer in both
    // directions, which is what the sample positions below count on.
    ASSERT_TRUE(MoveWindow(window_, 0, 0, 2 * kWidth + frameWidth, 2 * kHeight + frameHeight, TRUE));
    // The frame presented as the window changed may still have the old size; the next ones are stretched.
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    // Positions are now in pixels of the enlarged window. Copied without stretching, the back
    // buffer would end at x = kWidth and y = kHeight, so all three samples would lie outside it in
    // at least one direction.
    ExpectColor(Pixel(kWidth / 2, kHeight + kHeight / 2), 255, 0, 0, "a quarter across the larger window");
    ExpectColor(Pixel(kWidth + kWidth / 2, kHeight + kHeight / 2), 0, 255, 0,
                "three quarters across the larger window");
    // Four rows above the bottom edge of the larger client area, so a picture stretched in width
    // but not in height is noticed too.
    ExpectColor(Pixel(kWidth + kWidth / 2, 2 * kHeight - 4), 0, 255, 0, "below the back buffer's own height");
}

// Two pixel shaders of a test's own, so two programs with uniforms of their own; each draw covers the
// pixel the test looks at.
class ProgramSwitchTest : public GlDrawingTest {
protected:
    // Assembles both sources and creates their shaders, which must happen before DrawWith. Call it
    // once per test: it stores over shaders_ without releasing what was there. The ASSERT leaves
    // this method but not the test, and then the remaining entries stay null.
    void UsePixelShaders(const std::string& first, const std::string& second) {
        const std::vector<DWORD> code[2] = {Assembled(first), Assembled(second)};
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(device_->CreatePixelShader(code[i].data(), &shaders_[i]), S_OK);
        }
    }

    // Binds one of the two shaders and draws a triangle that reaches outside the target on all
    // sides. At y = 120 it spans about x = 34 to 286, so it covers pixel (160, 120). The vertex
    // colour is 0 and the shaders of these tests do not read it, so what is seen comes from their
    // constants.
    void DrawWith(int shader) {
        device_->SetPixelShader(shaders_[shader]);
        Draw({At(-10, 250, 0.5f, 0), At(160, -250, 0.5f, 0), At(330, 250, 0.5f, 0)});
    }

    // Puts the fixture's own pixel shader back before releasing the two, so that neither is still
    // bound when its reference goes. The null check covers a set-up that got no device. The base
    // class comes last because this part still uses device_.
    void TearDown() override {
        if (device_ != nullptr) {
            device_->SetPixelShader(pixelShader_);
        }
        for (IDirect3DPixelShader9* shader : shaders_) {
            // An entry is null if UsePixelShaders was not called or stopped before reaching it.
            if (shader != nullptr) {
                shader->Release();
            }
        }
        GlDrawingTest::TearDown();
    }

    // Each entry holds one reference that belongs to the test. They start as null so that TearDown
    // can tell which shaders were created.
    IDirect3DPixelShader9* shaders_[2] = {};
};

TEST_F(ProgramSwitchTest, AConstantSetWhileAnotherProgramDrawsReachesEveryProgramThatReadsIt) {
    // Both programs show c0. The second adds a c1 that it defines as zero, which leaves the colour
    // alone but makes its code different, so the two cannot be taken for the same program.
    UsePixelShaders("ps_2_0\nmov oC0, c0\n", "ps_2_0\ndef c1, 0, 0, 0, 0\nadd oC0, c0, c1\n");
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    // Constants belong to the device and not to a shader: c0 is set before either shader is bound
    // and has to reach both. OpenGL keeps uniforms per program, so the layer must carry the value
    // over to each.
    device_->SetPixelShaderConstantF(0, red, 1);
    DrawWith(0);
    ExpectColor(Pixel(160, 120), 255, 0, 0, "the first program, c0 red");
    // Drawn with red first, so that the second program holds an old value before c0 turns green.
    // The change then has to replace something instead of filling an empty program.
    DrawWith(1);
    device_->SetPixelShaderConstantF(0, green, 1);
    DrawWith(1);
    ExpectColor(Pixel(160, 120), 0, 255, 0, "the second program, c0 green");
    // This program last drew with red, and c0 changed while the other one was bound. Updating just
    // the program in use at the time of the call would leave red here.
    DrawWith(0);
    ExpectColor(Pixel(160, 120), 0, 255, 0, "the first program again: c0 changed while it was not drawing");
    // Red is written and overwritten with no draw in between. Whether the layer compares values or
    // marks registers as changed, the next draw has to show the last value written.
    device_->SetPixelShaderConstantF(0, red, 1);
    device_->SetPixelShaderConstantF(0, green, 1); // back to what both programs already hold
    DrawWith(1);
    ExpectColor(Pixel(160, 120), 0, 255, 0, "a value written and written back");
}

// Two changes reach the first program across a draw of the second: c2 before it and c0 after it.
// If the list of changed registers were shared and emptied by any draw, the second program would
// use up the change of c2 and the first would miss it.
TEST_F(ProgramSwitchTest, RegistersChangedBeforeAndAfterAnotherProgramDrewAllReachTheFirst) {
    // The first program reads c0 and c2, the second c2 alone.
    UsePixelShaders("ps_2_0\nadd oC0, c0, c2\n", "ps_2_0\nmov oC0, c2\n");
    // The colours are added with their alpha, so the value meant to add nothing has alpha 0 as
    // well.
    const float black[4] = {0, 0, 0, 1}, nothing[4] = {0, 0, 0, 0}, red[4] = {1, 0, 0, 1},
                green[4] = {0, 1, 0, 1};
    device_->SetPixelShaderConstantF(0, black, 1);
    device_->SetPixelShaderConstantF(2, nothing, 1);
    DrawWith(0);
    ExpectColor(Pixel(160, 120), 0, 0, 0, "c0 + c2, both black");
    device_->SetPixelShaderConstantF(2, green, 1); // before the second program draws
    DrawWith(1);
    ExpectColor(Pixel(160, 120), 0, 255, 0, "the second program, c2 green");
    device_->SetPixelShaderConstantF(0, red, 1); // after it drew
    DrawWith(0);
    // Red (1, 0, 0, 1) plus green (0, 1, 0, 1) is yellow once alpha is clamped to 1. Had the
    // change of c2 been lost the pixel would be red, and had c0 been lost it would be green.
    ExpectColor(Pixel(160, 120), 255, 255, 0, "the first program takes both changes");
    // No other program draws between this change and the next draw, so this checks the plain path
    // after the mixed one: c0 must keep its red while c2 goes back to nothing.
    device_->SetPixelShaderConstantF(2, nothing, 1);
    DrawWith(0);
    ExpectColor(Pixel(160, 120), 255, 0, 0, "and the next change of c2 alone");
}

TEST_F(GlDrawingTest, EachDrawReadsTheStreamSetLastWhetherItsBufferOrItsOffsetChanged) {
    // One buffer with a red triangle on the left and a green one in the middle, another with a blue one on
    // the right: drawn one after the other in one scene, each through the stream as it was set last.
    const std::vector<Vertex> first = {At(10, 200, 0.5f, 0xFFFF0000),  At(60, 40, 0.5f, 0xFFFF0000),
                                       At(110, 200, 0.5f, 0xFFFF0000), At(110, 200, 0.5f, 0xFF00FF00),
                                       At(160, 40, 0.5f, 0xFF00FF00),  At(210, 200, 0.5f, 0xFF00FF00)};
    const std::vector<Vertex> second = {At(210, 200, 0.5f, 0xFF0000FF), At(260, 40, 0.5f, 0xFF0000FF),
                                        At(310, 200, 0.5f, 0xFF0000FF)};
    IDirect3DVertexBuffer9* buffers[2] = {};
    IDirect3DIndexBuffer9* indices = nullptr;
    void* data = nullptr;
    for (int b = 0; b < 2; ++b) {
        const std::vector<Vertex>& vertices = b == 0 ? first : second;
        // A vertex takes 16 bytes, the same number given as the stride below, so the buffers are
        // 96 and 48 bytes long. A size of 0 in Lock stands for the whole buffer.
        ASSERT_EQ(device_->CreateVertexBuffer(static_cast<UINT>(16 * vertices.size()), D3DUSAGE_WRITEONLY, 0,
                                              D3DPOOL_DEFAULT, &buffers[b], nullptr),
                  S_OK);
        buffers[b]->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), 16 * vertices.size());
        buffers[b]->Unlock();
    }
    ASSERT_EQ(
        device_->CreateIndexBuffer(6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices, nullptr),
        S_OK);
    // Three 16-bit indices fill the 6 bytes. They are bound once and stay the same for all three
    // draws, so the stream alone decides which triangle appears.
    const WORD order[3] = {0, 1, 2};
    indices->Lock(0, 0, &data, 0);
    std::memcpy(data, order, sizeof order);
    indices->Unlock();
    device_->SetIndices(indices);

    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    // The second step keeps the buffer and moves the offset by 48 bytes, which is 3 vertices of
    // 16, so index 0 names the fourth vertex. The third step goes to the other buffer at offset 0.
    // A layer that noticed a new buffer but not a new offset would draw red twice and leave the
    // middle black.
    for (const auto& [buffer, offset] :
         {std::pair(buffers[0], 0u), std::pair(buffers[0], 48u), std::pair(buffers[1], 0u)}) {
        device_->SetStreamSource(0, buffer, offset, 16);
        EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), S_OK);
    }
    device_->EndScene();
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    // All three draws are in one picture and each has a place of its own, so a draw that read an
    // old stream shows up as a black spot where its triangle should be.
    ExpectColor(Pixel(60, 150), 255, 0, 0, "the first buffer from its start");
    ExpectColor(Pixel(160, 150), 0, 255, 0, "the first buffer from the fourth vertex");
    ExpectColor(Pixel(260, 150), 0, 0, 255, "the second buffer");
    // The device is made to let go of the stream and the indices before the test gives up its own
    // references, so nothing released here is still bound for the fixture's teardown.
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    indices->Release();
    buffers[0]->Release();
    buffers[1]->Release();
}

TEST_F(GlDrawingTest, MatricesArriveThroughTheConstantTableOneRowPerRegister) {
    // m4x4 takes the dot product of the position with c0, c1, c2 and c3 in turn, so each register
    // has to hold the row that produces one output component.
    UseShaders("vs_2_0\n.constant float4x4 g_transform c0\ndcl_position v0\ndcl_color v1\n"
               "m4x4 oPos, v0, c0\nmov oD0, v1\n");
    ASSERT_NE(table_, nullptr);
    D3DXHANDLE handle = table_->GetConstantByName(nullptr, "g_transform");
    ASSERT_NE(handle, nullptr);
    // An unknown name gives a null handle, which is how a caller tells a constant the shader does
    // not have.
    EXPECT_EQ(table_->GetConstantByName(nullptr, "missing"), nullptr);
    // A column-vector matrix with its translation in elements 3, 7, 11: half the screen to the right.
    D3DXMATRIX matrix{};
    // Row 0 is (1, 0, 0, 1) and goes to c0, so the new x is x + w. Clip space is 2 wide, so a
    // shift of 1 is half the target, or 160 pixels. With rows and columns swapped the 1 would land
    // in c3 and change w instead of moving the triangle.
    const float elements[16] = {1, 0, 0, 1.0f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(matrix.m, elements, sizeof elements);
    ASSERT_EQ(table_->SetMatrixTranspose(device_, handle, &matrix), S_OK);

    Draw({At(20, 200, 0.5f, 0xFFFFFFFF), At(80, 40, 0.5f, 0xFFFFFFFF), At(140, 200, 0.5f, 0xFFFFFFFF)});
    // Both places are checked: black here shows that the triangle left its old position, white at
    // 240 that it arrived whole and not stretched by a wrong w.
    ExpectColor(Pixel(80, 150), 0, 0, 0, "where the untransformed triangle would be");
    ExpectColor(Pixel(80 + 160, 150), 255, 255, 255, "moved right by half the screen");
}

TEST_F(GlDrawingTest, APixelShadersMatrixArrivesThroughItsConstantTable) {
    UseShaders("vs_2_0\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmov oD0, v1\n",
               "ps_2_0\n.constant float4x4 g_tint c0\nmov oC0, c2\n");
    // This table is read from the pixel shader's own code, assembled again from the same source.
    // The handle must come from it, since the vertex shader here declares no constant at all.
    ID3DXConstantTable* pixelTable = nullptr;
    const auto code = Assembled("ps_2_0\n.constant float4x4 g_tint c0\nmov oC0, c2\n");
    ASSERT_EQ(D3DXGetShaderConstantTable(code.data(), &pixelTable), S_OK);
    // Row 2 of the matrix, green, is register c2.
    D3DXMATRIX matrix{};
    // Row 2 becomes (0, 1, 0, 1), opaque green, and the rest stays zero. A transposed upload would
    // put column 2 into c2, which is all zero, and the triangle would come out black.
    matrix.m[2][1] = matrix.m[2][3] = 1.0f;
    // An EXPECT, so that the table is still released after a failure.
    EXPECT_EQ(
        pixelTable->SetMatrixTranspose(device_, pixelTable->GetConstantByName(nullptr, "g_tint"), &matrix),
        S_OK);
    pixelTable->Release();
    Draw({At(20, 200, 0.5f, 0xFFFFFFFF), At(80, 40, 0.5f, 0xFFFFFFFF), At(140, 200, 0.5f, 0xFFFFFFFF)});
    ExpectColor(Pixel(80, 150), 0, 255, 0, "the pixel shader's c2");
}

#if !VORASK_DRAWING_IN_BROWSER
// A second device on a window of its own: created last, it is the one whose registers the constant tables
// write straight into, and its context is made current in the middle of the first device's scene.
TEST_F(GlDrawingTest, ASecondDeviceTakesNeitherTheFirstDevicesMatricesNorItsDraws) {
    UseShaders("vs_2_0\n.constant float4x4 g_transform c0\ndcl_position v0\ndcl_color v1\n"
               "m4x4 oPos, v0, c0\nmov oD0, v1\n");
    ASSERT_NE(table_, nullptr);
    // The window stands to the right of the first one, 40 pixels beyond the width of a client
    // area, to keep it from covering the pixels that are read back.
    HWND window = CreateWindowExA(0, "drawing", "second device", WS_CAPTION, kWidth + 40, 0, kWidth, kHeight,
                                  nullptr, nullptr, reinterpret_cast<HINSTANCE>(0x400000), nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWDEFAULT);
    D3DPRESENT_PARAMETERS presentation = Windowed(window, D3DFMT_UNKNOWN);
    IDirect3DDevice9* second = nullptr;
    ASSERT_EQ(direct3D_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentation, &second),
              S_OK);

    const D3DXHANDLE handle = table_->GetConstantByName(nullptr, "g_transform");
    D3DXMATRIX identity{}, right{};
    for (int i = 0; i < 4; ++i) {
        identity.m[i][i] = right.m[i][i] = 1.0f;
    }
    // Element [0][3] is the x translation. The two matrices differ in this one value, so the
    // position of a triangle tells which of them a draw used.
    right.m[0][3] = 1.0f; // half the screen to the right
    EXPECT_EQ(table_->SetMatrixTranspose(device_, handle, &right), S_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    // Drawn into a scene that is already open. The buffers stay bound afterwards, which lets the
    // bare DrawIndexedPrimitive below repeat the triangle.
    DrawTriangles(
        {At(20, 200, 0.5f, 0xFFFFFFFF), At(80, 40, 0.5f, 0xFFFFFFFF), At(140, 200, 0.5f, 0xFFFFFFFF)});
    // Runs while the first device's scene is open. The first device has to take its own context
    // back for the next draw, or that draw ends up in the wrong window.
    EXPECT_EQ(second->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), S_OK);
    // The call names the first device, although the second was created later and was the last to
    // do any work. If the matrix went to the second device's registers, the repeated triangle
    // would land on the shifted one and x = 80 would stay black.
    EXPECT_EQ(table_->SetMatrixTranspose(device_, handle, &identity), S_OK);
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), S_OK)
        << "the same draw again";
    device_->EndScene();
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    ExpectColor(Pixel(80 + 160, 150), 255, 255, 255, "the first draw, moved by the first device's matrix");
    ExpectColor(Pixel(80, 150), 255, 255, 255,
                "the second draw, after the second device's context was current");

    // A count of 0 shows that this was the last reference and nothing else keeps the device alive.
    // It goes before its window does.
    EXPECT_EQ(second->Release(), 0u);
    DestroyWindow(window);
}
#endif

TEST_F(GlDrawingTest, ABaseVertexShiftsTheVerticesTheIndicesNameAndTheNextDrawStartsAtZeroAgain) {
    // Six vertices: a red triangle on the left, a green one on the right.
    const auto frame = [&](INT baseVertex) {
        // Each frame clears first, so a triangle left over from the frame before cannot pass for a
        // new one.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->BeginScene();
        ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, baseVertex, 0, 3, 0, 1), S_OK);
        device_->EndScene();
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    };
    // This scene serves to fill the fixture's vertex buffer and leave it bound as the stream. Its
    // picture is not checked.
    device_->BeginScene();
    DrawTriangles({At(20, 200, 0.5f, 0xFFFF0000), At(80, 40, 0.5f, 0xFFFF0000),
                   At(140, 200, 0.5f, 0xFFFF0000), At(180, 200, 0.5f, 0xFF00FF00),
                   At(240, 40, 0.5f, 0xFF00FF00), At(300, 200, 0.5f, 0xFF00FF00)});
    device_->EndScene();
    // Indices 0, 1, 2 only: the layer refuses a base vertex that moves any index of the buffer past the
    // vertices.
    indexBuffer_->Release();
    // The new buffer takes the place of the fixture's in indexBuffer_, and its 12 bytes hold three
    // 32-bit indices. A buffer naming vertices 0 to 5 would not do: with a base of 3 its last
    // index would mean vertex 8 of a stream that has 6.
    ASSERT_EQ(device_->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_DEFAULT,
                                         &indexBuffer_, nullptr),
              S_OK);
    void* indices = nullptr;
    ASSERT_EQ(indexBuffer_->Lock(0, 0, &indices, 0), S_OK);
    const DWORD first[] = {0, 1, 2};
    std::memcpy(indices, first, sizeof first);
    indexBuffer_->Unlock();
    // The device has to be told of the new buffer, since the member changing does not change what
    // is bound.
    device_->SetIndices(indexBuffer_);
    frame(3); // they name vertices 3, 4, 5
    ExpectColor(Pixel(240, 150), 0, 255, 0, "the green triangle, from the base vertex on");
    ExpectColor(Pixel(80, 150), 0, 0, 0, "not the red one");
    // The same indices without a shift. If the base vertex of the frame before lingered, green
    // would appear again.
    frame(0);
    ExpectColor(Pixel(80, 150), 255, 0, 0, "the red triangle, from vertex 0");
    ExpectColor(Pixel(240, 150), 0, 0, 0, "not the green one");
}

TEST_F(GlDrawingTest, DrawsReachingPastTheirBuffersAreRefused) {
    device_->BeginScene();
    // Leaves exactly three vertices and three indices bound, so the limits tested below are the
    // smallest step past them.
    DrawTriangles({At(10, 10, 0.5f, 0xFFFFFFFF), At(20, 10, 0.5f, 0xFFFFFFFF), At(10, 20, 0.5f, 0xFFFFFFFF)});
    // Two triangles need 6 indices and the buffer has 3.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL)
        << "indices";
    // The range of vertices claimed here is 0 to 3, one more than the stream holds, even though
    // the indices themselves stop at 2.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3DERR_INVALIDCALL)
        << "vertices";
    // Base 1 plus the largest index, 2, names vertex 3, while the last one is vertex 2.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 3, 0, 1), D3DERR_INVALIDCALL)
        << "the base vertex moves the largest index past the buffer";
    // An accepted draw in between shows that the refusals left the bound state usable. It also
    // gives the layer a chance to remember these indices as checked, which the rewrite below must
    // undo.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), S_OK) << "the draw again";
    // The same buffers, but an index rewritten since that draw names a vertex the stream does not have.
    void* data = nullptr;
    ASSERT_EQ(indexBuffer_->Lock(0, 0, &data, 0), S_OK);
    // Vertices 0 to 2 exist, so the index 3 is the first one out of range. The call that follows
    // has the same arguments as the accepted one, so the contents of the buffer have to be looked
    // at again after a Lock.
    static_cast<DWORD*>(data)[2] = 3;
    indexBuffer_->Unlock();
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL)
        << "an index rewritten past the vertices";
    EXPECT_EQ(
        device_->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(D3DPT_TRIANGLELIST + 1), 0, 0, 3, 0, 1),
        D3DERR_INVALIDCALL)
        << "another kind of primitive";
    device_->EndScene();
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL)
        << "outside a scene";
}

// Calls a program may make wrongly, one a row, each answered as Direct3D 9 answers it (D3DERR_INVALIDCALL,
// or out of memory for a buffer no card holds) and none harming the device: after all of them, with the
// program's state put back, it draws. Each row starts inside a scene over the harness's one triangle.
TEST_F(GlDrawingTest, BadCallsAreRefusedAndTheDeviceDrawsAfterThem) {
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    // Room for exactly three vertices of 16 bytes and three 32-bit indices, the sizes that the
    // ranges in the rows are measured against.
    const auto makeBuffers = [&] {
        ASSERT_EQ(device_->CreateVertexBuffer(48, 0, 0, D3DPOOL_DEFAULT, &vertices, nullptr), S_OK);
        ASSERT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT, &indices, nullptr),
                  S_OK);
    };
    makeBuffers();
    // Enough zeros for four registers of four floats, so a row that asks for 4 registers fails on
    // its range and not on its data.
    const float four[16] = {};
    // Corners in the order x1, y1, x2, y2: one whose width does not fit in an int, one far to the
    // right of the target, one above it, and one with its corners the wrong way round. Clear is
    // expected to accept them all, so the layer has to clip without overflowing.
    const D3DRECT extreme[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                               {INT_MAX - 1, 0, INT_MAX, 10},
                               {-10, INT_MIN, 10, -5},
                               {50, 50, 40, 40}};
    const RECT part{0, 0, 10, 10};
    const D3DVERTEXELEMENT9 secondStream[] = {
        {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    void* data = nullptr;
    // The rows that must fail to create something write to these four. They start as null and are
    // checked after the loop.
    IDirect3DVertexBuffer9* noVertices = nullptr;
    IDirect3DIndexBuffer9* noIndices = nullptr;
    IDirect3DVertexDeclaration9* noDeclaration = nullptr;
    IDirect3DVertexShader9* noShader = nullptr;
    const DWORD wrongKind[] = {0xFFFF0200, 0x0000FFFF}; // a pixel shader's version, an end
    // The calls are stored and run later, one by one, in the loop below, so they capture by
    // reference and see the buffers as restore left them. Several ranges are chosen to wrap in 32
    // bits: Lock at 0xFFFFFFF0 for 0x20 bytes would end at 16, inside the 48 bytes, and 2
    // registers from 0xFFFFFFFF would end at 1. Adding without a wider type or a check by
    // subtraction would accept them.
    const struct {
        const char* call;
        std::function<HRESULT()> make;
        HRESULT expected;
    } rows[] = {
        {"Clear of nothing", [&] { return device_->Clear(0, nullptr, 0, 0, 1, 0); }, D3DERR_INVALIDCALL},
        {"Clear of rectangles without them",
         [&] { return device_->Clear(2, nullptr, D3DCLEAR_TARGET, 0, 1, 0); }, D3DERR_INVALIDCALL},
        {"Clear of rectangles at INT_MIN and INT_MAX",
         [&] { return device_->Clear(4, extreme, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0); },
         S_OK},
        {"CreateVertexBuffer of 0 bytes",
         [&] { return device_->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &noVertices, nullptr); },
         D3DERR_INVALIDCALL},
        {"CreateVertexBuffer of 4 GiB",
         [&] { return device_->CreateVertexBuffer(0xFFFFFFFF, 0, 0, D3DPOOL_DEFAULT, &noVertices, nullptr); },
         D3DERR_OUTOFVIDEOMEMORY},
        {"CreateVertexBuffer into nothing",
         [&] { return device_->CreateVertexBuffer(16, 0, 0, D3DPOOL_DEFAULT, nullptr, nullptr); },
         D3DERR_INVALIDCALL},
        {"CreateVertexBuffer in system memory",
         [&] { return device_->CreateVertexBuffer(16, 0, 0, D3DPOOL_SYSTEMMEM, &noVertices, nullptr); },
         D3DERR_INVALIDCALL},
        {"CreateIndexBuffer of 4 GiB",
         [&] {
             // The size is what gets answered here, with the out-of-memory code, as for the vertex
             // buffer above.
             return device_->CreateIndexBuffer(0xFFFFFFFF, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &noIndices,
                                               nullptr);
         },
         D3DERR_OUTOFVIDEOMEMORY},
        {"CreateIndexBuffer of another format",
         [&] {
             // Indices are 16 or 32 bits wide. A colour format has 32 bits too, so checking the
             // width alone would let this one through.
             return device_->CreateIndexBuffer(16, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &noIndices, nullptr);
         },
         D3DERR_INVALIDCALL},
        {"CreateVertexDeclaration of nothing",
         [&] { return device_->CreateVertexDeclaration(nullptr, &noDeclaration); }, D3DERR_INVALIDCALL},
        {"CreateVertexDeclaration on stream 1",
         [&] { return device_->CreateVertexDeclaration(secondStream, &noDeclaration); }, D3DERR_INVALIDCALL},
        {"CreateVertexShader of nothing", [&] { return device_->CreateVertexShader(nullptr, &noShader); },
         D3DERR_INVALIDCALL},
        {"CreateVertexShader of a pixel shader",
         [&] { return device_->CreateVertexShader(wrongKind, &noShader); }, D3DERR_INVALIDCALL},
        {"SetVertexShaderConstantF at c256", [&] { return device_->SetVertexShaderConstantF(256, four, 1); },
         D3DERR_INVALIDCALL},
        {"SetVertexShaderConstantF past c255",
         [&] { return device_->SetVertexShaderConstantF(254, four, 4); }, D3DERR_INVALIDCALL},
        {"SetVertexShaderConstantF wrapping",
         [&] { return device_->SetVertexShaderConstantF(0xFFFFFFFF, four, 2); }, D3DERR_INVALIDCALL},
        {"SetVertexShaderConstantF of nothing",
         [&] { return device_->SetVertexShaderConstantF(0, nullptr, 1); }, D3DERR_INVALIDCALL},
        {"SetPixelShaderConstantF past c223", [&] { return device_->SetPixelShaderConstantF(222, four, 4); },
         D3DERR_INVALIDCALL},
        {"SetPixelShaderConstantF of a count that wraps",
         [&] { return device_->SetPixelShaderConstantF(1, four, 0xFFFFFFFF); }, D3DERR_INVALIDCALL},
        {"SetStreamSource on stream 1", [&] { return device_->SetStreamSource(1, vertices, 0, 16); },
         D3DERR_INVALIDCALL},
        {"SetStreamSource on stream 2^32 - 1",
         [&] { return device_->SetStreamSource(0xFFFFFFFF, vertices, 0, 16); }, D3DERR_INVALIDCALL},
        {"SetRenderState of no state",
         [&] { return device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(0x7FFFFFFF), 1); },
         D3DERR_INVALIDCALL},
        {"SetRenderState of no cull mode", [&] { return device_->SetRenderState(D3DRS_CULLMODE, 99); },
         D3DERR_INVALIDCALL},
        {"BeginScene in a scene", [&] { return device_->BeginScene(); }, D3DERR_INVALIDCALL},
        {"Lock from past the end", [&] { return vertices->Lock(64, 4, &data, 0); }, D3DERR_INVALIDCALL},
        {"Lock of a range past the end", [&] { return vertices->Lock(40, 16, &data, 0); },
         D3DERR_INVALIDCALL},
        {"Lock of a range that wraps", [&] { return vertices->Lock(0xFFFFFFF0, 0x20, &data, 0); },
         D3DERR_INVALIDCALL},
        {"Lock into nothing", [&] { return indices->Lock(0, 0, nullptr, 0); }, D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive of 2^32 - 1 triangles",
         [&] { return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 0xFFFFFFFF); },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive from a start index past the indices",
         [&] { return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0xFFFFFFFE, 1); },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive of a vertex range that wraps",
         [&] { return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0xFFFFFFFF, 2, 0, 1); },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive from a negative base vertex",
         [&] { return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 3, 0, 1); },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive from the largest base vertex",
         [&] { return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, INT_MAX, 0, 3, 0, 1); },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive of points (D3DPT_POINTLIST)",
         [&] { return device_->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(1), 0, 0, 3, 0, 3); },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive without a declaration",
         [&] {
             // This row and the ones after it take away one piece of state and then make a draw
             // that would otherwise be valid, so the missing piece is the one cause for the
             // refusal. The next call of restore puts it back.
             device_->SetVertexDeclaration(nullptr);
             return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1);
         },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive without a stream",
         [&] {
             device_->SetStreamSource(0, nullptr, 0, 0);
             return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1);
         },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive with a stride of 0",
         [&] {
             // A stride of 0 gives no vertex count when the buffer's size is divided by it, so it
             // has to be caught before that division.
             device_->SetStreamSource(0, vertices, 0, 0);
             return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1);
         },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive from a stream offset past the buffer",
         [&] {
             // In 32 bits, 0xFFFFFFF0 plus the 48 bytes of three vertices is 32, which looks as if
             // it were inside the buffer.
             device_->SetStreamSource(0, vertices, 0xFFFFFFF0, 16);
             return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1);
         },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive without indices",
         [&] {
             device_->SetIndices(nullptr);
             return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1);
         },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive without a vertex shader",
         [&] {
             device_->SetVertexShader(nullptr);
             return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1);
         },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive without a pixel shader",
         [&] {
             device_->SetPixelShader(nullptr);
             return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1);
         },
         D3DERR_INVALIDCALL},
        {"Present inside a scene of part of the back buffer",
         [&] { return device_->Present(&part, nullptr, nullptr, nullptr); }, D3DERR_INVALIDCALL},
        {"EndScene outside a scene",
         [&] {
             // The first call closes the scene the loop opened, and the second is the one whose
             // answer counts. The loop's own EndScene then finds no scene, and its result is
             // ignored.
             device_->EndScene();
             return device_->EndScene();
         },
         D3DERR_INVALIDCALL},
        {"DrawIndexedPrimitive outside a scene",
         [&] {
             // Everything the draw needs is bound and valid, so the closed scene is what it is
             // refused for.
             device_->EndScene();
             return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1);
         },
         D3DERR_INVALIDCALL},
    };
    const Vertex corners[] = {At(100, 100, 0.5f, 0xFF00FF00), At(200, 100, 0.5f, 0xFF00FF00),
                              At(100, 200, 0.5f, 0xFF00FF00)};
    const DWORD order[] = {0, 1, 2};
    // Brings back all the state that a row may have removed: declaration, both shaders, contents
    // of the buffers, stream and indices. It runs before each row, so the rows do not depend on
    // their order, and once more before the final draw. A new row that changes other state needs
    // that state added here.
    const auto restore = [&] {
        device_->SetVertexDeclaration(declaration_);
        device_->SetVertexShader(vertexShader_);
        device_->SetPixelShader(pixelShader_);
        ASSERT_EQ(vertices->Lock(0, 0, &data, 0), S_OK);
        std::memcpy(data, corners, sizeof corners);
        vertices->Unlock();
        ASSERT_EQ(indices->Lock(0, 0, &data, 0), S_OK);
        std::memcpy(data, order, sizeof order);
        indices->Unlock();
        device_->SetStreamSource(0, vertices, 0, 16);
        device_->SetIndices(indices);
    };
    for (const auto& row : rows) {
        restore();
        device_->BeginScene();
        // An EXPECT with the row's name, so one wrong answer is reported and the rest of the table
        // still runs.
        EXPECT_EQ(row.make(), row.expected) << row.call;
        device_->EndScene();
    }
    // A refused creation must not leave anything behind in the caller's pointer. It also means
    // that there is nothing here to release.
    EXPECT_EQ(noVertices, nullptr);
    EXPECT_EQ(noIndices, nullptr);
    EXPECT_EQ(noDeclaration, nullptr);
    EXPECT_EQ(noShader, nullptr);
    restore();
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0), S_OK);
    device_->BeginScene();
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), S_OK);
    device_->EndScene();
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    // The triangle has its right angle at (100, 100) and its long side along x + y = 300. The
    // point (120, 120) adds up to 240 and is inside; (250, 200) adds up to 450 and is outside.
    const Rgb inside = Pixel(120, 120), outside = Pixel(250, 200);
    // Wide limits, since the question is whether the device still draws and not which exact shade
    // it gives.
    EXPECT_GT(inside.green, 200);
    EXPECT_LT(inside.red, 50);
    EXPECT_LT(outside.green, 50);
    vertices->Release();
    indices->Release();
}

TEST_F(GlDrawingTest, ADrawAfterItsWindowWasDestroyedIsRefusedAndReachesNoGl) {
    device_->BeginScene();
    DrawTriangles({At(10, 10, 0.5f, 0xFFFFFFFF), At(20, 10, 0.5f, 0xFFFFFFFF), At(10, 20, 0.5f, 0xFFFFFFFF)});
    // Accepted while the window exists, so the refusal of the identical call below can be put down
    // to the window alone.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), S_OK)
        << "the same draw again";
    // The window goes while the scene is still open and all buffers and shaders are still bound.
    // The device itself lives on and has to notice by itself that it has nothing left to draw to.
    ASSERT_TRUE(DestroyWindow(window_));
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL)
        << "the same draw once the window is gone";
    device_->EndScene();
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(GlDrawingTest, EveryShaderOfTheGameAndTheSamplesCompiles) {
    // The first source is a plain transform through three matrices. The second packs arithmetic,
    // relative addressing, loops, a branch and a subroutine into one shader to reach many
    // instructions at once. The third uses model 3 outputs, which are declared like inputs, and a
    // predicate.
    const std::vector<std::string> vertexSources = {
        "vs_2_0\n.constant float4x4 a c0\n.constant float4x4 b c4\n.constant float4x4 p c8\ndcl_position v0\n"
        "dcl_color v1\nm4x4 r0, v0, c0\nm4x4 r1, r0, c4\nm4x4 oPos, r1, c8\nmov oD0, v1\n",
        "vs_2_x\ndef c9, 0.5, 2, -1, 0\ndcl_position v0\nmova a0.x, c9.x\nmov r0, c[a0.x + 3]\nrcp r1.x, "
        "c9.y\n"
        "rsq r1.y, c9.y\nexp r1.z, c9.y\nlog r1.w, c9.y\nlit r2, r0\ndst r3, r0, r1\nlrp r4, c9.x, r0, r1\n"
        "frc r5, r0\nm3x3 r6.xyz, v0, c0\npow r7.x, r0.x, c9.y\ncrs r7.xyz, r0, r1\nnrm r8, r0\nabs r8, r8\n"
        "sincos r9.xy, r0.x, c10, c11\nslt r10, r0, r1\nsge r10, r0, r1\nmin r11, r0, r1\nmax r11, r0, r1\n"
        "rep i0\nadd r0, r0, c9\nbreak_ge r0.x, c9.y\nendrep\nif b0\nmov r0, -r0\nelse\nmov r0, "
        "-r0\nendif\n"
        "loop aL, i1\nadd r0, r0, c[aL + 1]\nendloop\ncall l2\nmov oPos, r0\nmov oD0, r1\nmov oT0, r2\nret\n"
        "label l2\nmad r0, r0, c9.x, c9.z\nret\n",
        "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\nsetp_gt p0, v1, c0\n"
        "(p0) mov r0, v1\nmov o0, v0\nmov o1, r0\n",
    };
    // From a bare colour copy up to model 3 with screen position, face sign, derivatives and
    // explicit gradients. The third one covers sampling, texkill and the arithmetic between them.
    const std::vector<std::string> pixelSources = {
        "ps_2_0\ndcl v0\nmov oC0, v0\n",
        "ps_2_0\ndcl v0\nmov_sat oC0, v0\n",
        "ps_2_0\ndef c5, 0.5, 0.5, 0.5, 1\ndcl v0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\ntexkill t0\n"
        "add_pp r3, r0, -v0\nmul_sat r3, r3, v0\ncmp r5, r0, c5, r3\ndp2add r6, r0, r3, c5.x\nmov "
        "oC0, r3\n",
        "ps_3_0\ndcl_texcoord0_centroid v0\ndcl vPos.xy\ndcl vFace\ndcl_2d s0\ntexld r0, v0, s0\n"
        "texldd r1, v0, s0, v0, v0\ndsx r2, v0\ndsy r3, v0\nif_lt vFace, c0.x\nmov r0, -r0\nendif\n"
        "mul r5.xy, vPos, c1\nmov oC0, r0\n",
    };
    for (const std::string& source : vertexSources) {
        const auto words = Assembled(source);
        IDirect3DVertexShader9* shader = nullptr;
        // Creation is the whole check, nothing is drawn. The source is printed on failure, and the
        // loop goes on to the next one.
        EXPECT_EQ(device_->CreateVertexShader(words.data(), &shader), S_OK) << source;
        if (shader != nullptr) {
            shader->Release();
        }
    }
    for (const std::string& source : pixelSources) {
        const auto words = Assembled(source);
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(device_->CreatePixelShader(words.data(), &shader), S_OK) << source;
        if (shader != nullptr) {
            shader->Release();
        }
    }
}

// Direct3D takes a token stream without its length, so each of these still ends where its lengths lead;
// the program checks that of every file before it hands one over.
TEST_F(GlDrawingTest, MalformedOrWrongKindShadersAreRefused) {
    const std::vector<std::vector<DWORD>> refused = {
        {0xFFFE0101, 0x0000FFFF},                                     // shader model 1
        {0xFFFE0200, 0x02000001, 0x000F0000, 0x80E40000, 0x0000FFFF}, // a parameter without bit 31
        {0xFFFE0200, 0x010000FA, 0x800F0000, 0x0000FFFF},             // an unknown opcode
        {0xFFFF0200, 0x02000001, 0x800F0800, 0x90E40000,
         0x0000FFFF}, // a pixel shader given as a vertex shader
    };
    for (const auto& words : refused) {
        // Starts as a value that is not null, so the check below shows that a refused call writes
        // null itself. The pointer does not refer to an object and must not be used or released.
        IDirect3DVertexShader9* shader = reinterpret_cast<IDirect3DVertexShader9*>(0x1);
        EXPECT_EQ(device_->CreateVertexShader(words.data(), &shader), D3DERR_INVALIDCALL);
        EXPECT_EQ(shader, nullptr);
    }
}

// A shader that breaks a rule Direct3D 9's runtime checks is refused as Direct3D refuses it, saying which
// rule (message 38 of the layer's numbered reasons), whatever the translation could make of it.
TEST_F(GlDrawingTest, ShadersBreakingARuleOfTheirModelAreRefusedWithTheNumberedReason) {
    for (const testing_support::ShaderRuleBreak& c : testing_support::ShaderRuleBreaks()) {
        // The source has to get through the assembler with its broken rule intact, because the
        // refusal under test is the device's. If it cannot be assembled, the ASSERT ends the test,
        // including the cases after it.
        const auto words = asset::Assemble(c.source, asset::AssemblyChecks::kEncodingOnly);
        ASSERT_TRUE(words) << c.rule << ": " << words.Error().Text();
        const std::vector<DWORD> code(words->begin(), words->end());
#if !VORASK_DRAWING_IN_BROWSER
        // GoogleTest allows one capture of a stream at a time, so each start needs its
        // GetCapturedStderr before the next round. The checks in between are EXPECTs, which do not
        // leave the loop and break the pair.
        testing::internal::CaptureStderr();
#endif
        HRESULT result = S_OK;
        // The upper half of the first word tells the kind of shader: 0xFFFE0200 shifted by 16 is
        // 0xFFFE, a vertex shader. The rest go to CreatePixelShader.
        if ((code[0] >> 16) == 0xFFFE) {
            IDirect3DVertexShader9* shader = nullptr;
            result = device_->CreateVertexShader(code.data(), &shader);
            EXPECT_EQ(shader, nullptr) << c.rule;
        } else {
            IDirect3DPixelShader9* shader = nullptr;
            result = device_->CreatePixelShader(code.data(), &shader);
            EXPECT_EQ(shader, nullptr) << c.rule;
        }
        EXPECT_EQ(result, D3DERR_INVALIDCALL) << c.rule;
#if !VORASK_DRAWING_IN_BROWSER
        // Ends the capture and returns what the one creation call wrote. The browser build has no
        // capture, so there the result code and the null pointer are all that is checked.
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_THAT(said, testing::HasSubstr("Direct3D 9 on OpenGL [38]: CreateShader refused")) << c.rule;
        // The code D3DERR_INVALIDCALL is the same for every rule, so the reason in the text is
        // what shows that the shader was refused for the rule it breaks and not for another.
        EXPECT_THAT(said, testing::HasSubstr(c.reason)) << c.rule;
#endif
    }
}

} // namespace
} // namespace vorask
