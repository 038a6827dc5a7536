// The Direct3D layer's constant table writing matrices through a device: the fake one, so the exact
// registers each call sets can be read back.
#include "platform/fake/FakePlatform.h"
#include "platform/gl/GlConstantTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace vorask {
namespace {

using testing::ElementsAreArray;

// Checks which shader registers a matrix lands in when it is set through a constant table. A test
// fills a shader::ConstantTable by hand, wraps it with gl::CreateConstantTable, creates a device
// on the fake platform and calls SetMatrix or SetMatrixTranspose; the fake records the device
// calls, and the test reads them back. MatrixLayout runs one body over the packings listed at its
// instantiation, and a separate test covers name lookup and refused handles. The record is shared
// by the whole process, so it is reset around a test.
struct MatrixCase {
    const char* name;
    unsigned parameterClass;
    unsigned rows, columns, registerCount;
    bool transpose;
    // Holds whole registers of four floats, padding lanes included, because the test derives the
    // expected register count from size() / 4.
    std::vector<float> registers; // what SetVertexShaderConstantF receives, register by register
};

// gtest prints a parameter through this operator, so a failure shows the case's name instead of a
// dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const MatrixCase& c) {
    return out << c.name;
}

class MatrixLayout : public testing::TestWithParam<MatrixCase> {
protected:
    // The test expects exactly one recorded call, so calls left by an earlier test must be gone
    // before it starts.
    void SetUp() override { fake::Reset(); }
    void TearDown() override { fake::Reset(); }
};

// The matrix m[r][c] = 10 r + c, so each value names its row and column.
D3DXMATRIX Numbered() {
    D3DXMATRIX m{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // m[2][3] becomes 23. The values are small whole numbers, which a float holds exactly,
            // so the test can compare without a tolerance.
            m.m[r][c] = static_cast<float>(10 * r + c);
        }
    }
    return m;
}

TEST_P(MatrixLayout, WritesTheRegistersD3DXWrites) {
    const MatrixCase& c = GetParam();
    shader::ConstantTable table;
    // The high word 0xFFFE marks a vertex shader, which is why the writes are looked for under
    // SetVertexShaderConstantF below.
    table.version = 0xFFFE0200;
    // The initializer is positional and must follow the field order of the constant's struct. The
    // constant starts at register 6 rather than 0, so a write that ignored the first register
    // would show.
    table.constants.push_back({"m",
                               shader::kSetFloat4,
                               6,
                               c.registerCount,
                               c.parameterClass,
                               shader::kTypeFloat,
                               c.rows,
                               c.columns,
                               1,
                               0,
                               false,
                               {},
                               {}});
    ID3DXConstantTable* constants = gl::CreateConstantTable(table);
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS presentation{};
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x40, &presentation, &device), S_OK);

    // A null parent searches the table's top level.
    const D3DXHANDLE handle = constants->GetConstantByName(nullptr, "m");
    ASSERT_NE(handle, nullptr);
    const D3DXMATRIX matrix = Numbered();
    // Both calls get the same untransposed matrix, so a difference in the registers comes from the
    // setter and the packing alone.
    ASSERT_EQ(c.transpose ? constants->SetMatrixTranspose(device, handle, &matrix)
                          : constants->SetMatrix(device, handle, &matrix),
              S_OK);

    const auto calls = fake::CallsTo("IDirect3DDevice9::SetVertexShaderConstantF");
    // The registers must arrive in a single call, not one call per register. It is an ASSERT
    // because calls[0] is read next.
    ASSERT_EQ(calls.size(), 1u);
    // The recorded arguments are text in the order of the device method's parameters: 0 is the
    // start register and 2 the register count. The floats themselves are compared through values.
    EXPECT_EQ(calls[0].arguments[0], "6") << "the constant's first register";
    // A case with 12 floats expects "3".
    EXPECT_EQ(calls[0].arguments[2], std::to_string(c.registers.size() / 4));
    // Also compares the lengths, so a write with a register too many or too few fails here.
    EXPECT_THAT(calls[0].values, ElementsAreArray(c.registers));

    constants->Release();
    device->Release();
    direct3D->Release();
}

// The lists can be checked against m[r][c] = 10 r + c: {0, 10, 20, 30} is column 0 and {0, 1, 2,
// 3} is row 0. For FourByThreeColumns column 3 (3, 13, 23, 33) is absent, and in
// ThreeByThreeRowsPadded the fourth lane is 0 where the source matrix has 3, 13 and 23. The last
// argument names the tests; gtest needs those names to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Packings, MatrixLayout,
                         testing::Values(
                             // Column-major: SetMatrixTranspose puts row i in register i, SetMatrix column i.
                             MatrixCase{"ColumnsTransposed",
                                        shader::kClassMatrixColumns,
                                        4,
                                        4,
                                        4,
                                        true,
                                        {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33}},
                             MatrixCase{"Columns",
                                        shader::kClassMatrixColumns,
                                        4,
                                        4,
                                        4,
                                        false,
                                        {0, 10, 20, 30, 1, 11, 21, 31, 2, 12, 22, 32, 3, 13, 23, 33}},
                             // Fewer registers allocated than the type needs: only those are written.
                             MatrixCase{"ColumnsTransposedThreeRegisters",
                                        shader::kClassMatrixColumns,
                                        4,
                                        4,
                                        3,
                                        true,
                                        {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}},
                             // A 4x3 matrix in column-major packing has three registers of four lanes.
                             MatrixCase{"FourByThreeColumns",
                                        shader::kClassMatrixColumns,
                                        4,
                                        3,
                                        3,
                                        false,
                                        {0, 10, 20, 30, 1, 11, 21, 31, 2, 12, 22, 32}},
                             // Row-major: the other way round; a 3x4 has three registers.
                             MatrixCase{"RowsTransposed",
                                        shader::kClassMatrixRows,
                                        4,
                                        4,
                                        4,
                                        true,
                                        {0, 10, 20, 30, 1, 11, 21, 31, 2, 12, 22, 32, 3, 13, 23, 33}},
                             MatrixCase{"ThreeByFourRows",
                                        shader::kClassMatrixRows,
                                        3,
                                        4,
                                        3,
                                        false,
                                        {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}},
                             // Lanes beyond the type's size are written as zero.
                             MatrixCase{"ThreeByThreeRowsPadded",
                                        shader::kClassMatrixRows,
                                        3,
                                        3,
                                        3,
                                        false,
                                        {0, 1, 2, 0, 10, 11, 12, 0, 20, 21, 22, 0}}),
                         [](const testing::TestParamInfo<MatrixCase>& info) { return info.param.name; });

TEST(ConstantTableLookup, FindsTopLevelNamesOnlyAndRefusesOtherRegisterSets) {
    // This test does not use the MatrixLayout fixture, so it resets the fake itself, here and at
    // its end.
    fake::Reset();
    shader::ConstantTable table;
    table.version = 0xFFFF0200; // a pixel shader's table writes pixel-shader constants
    table.constants.push_back({"tint",
                               shader::kSetFloat4,
                               2,
                               1,
                               shader::kClassVector,
                               shader::kTypeFloat,
                               1,
                               4,
                               1,
                               0,
                               false,
                               {},
                               {}});
    // The name can be looked up like that of a float constant, but its register set is the integer
    // one, which a matrix of floats cannot be written to.
    table.constants.push_back(
        {"count", shader::kSetInt4, 0, 1, shader::kClassVector, shader::kTypeInt, 1, 4, 1, 0, false, {}, {}});
    ID3DXConstantTable* constants = gl::CreateConstantTable(table);
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS presentation{};
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x40, &presentation, &device), S_OK);

    const D3DXHANDLE tint = constants->GetConstantByName(nullptr, "tint");
    EXPECT_NE(tint, nullptr);
    // The same name was found under a null parent, so a null result here shows that the parent is
    // taken into account.
    EXPECT_EQ(constants->GetConstantByName(tint, "tint"), nullptr) << "no structure members";
    EXPECT_EQ(constants->GetConstantByName(nullptr, "missing"), nullptr);
    const D3DXMATRIX matrix = Numbered();
    EXPECT_EQ(constants->SetMatrix(device, constants->GetConstantByName(nullptr, "count"), &matrix),
              D3DERR_INVALIDCALL);
    // A null handle, which is also what a failed lookup returns, is refused with an error code.
    EXPECT_EQ(constants->SetMatrix(device, nullptr, &matrix), D3DERR_INVALIDCALL);
    // A vector constant accepts a matrix too. This is the first of the two pixel shader writes
    // counted below.
    EXPECT_EQ(constants->SetMatrixTranspose(device, tint, &matrix), S_OK);
    // D3DX also takes a constant's name as its handle; an address inside a handle's constant is neither.
    EXPECT_EQ(constants->SetMatrixTranspose(device, "tint", &matrix), S_OK);
    // A D3DXHANDLE is a pointer to characters, so tint + 1 is the address one byte further on.
    EXPECT_EQ(constants->SetMatrixTranspose(device, tint + 1, &matrix), D3DERR_INVALIDCALL);
    // The two are the write by handle and the write by name; the refused calls must not have
    // reached the device.
    EXPECT_EQ(fake::CallsTo("IDirect3DDevice9::SetPixelShaderConstantF").size(), 2u);
    // The version word of the table, not the device or the setter, decides which kind of shader
    // constant is written.
    EXPECT_TRUE(fake::CallsTo("IDirect3DDevice9::SetVertexShaderConstantF").empty());

    constants->Release();
    device->Release();
    direct3D->Release();
    fake::Reset();
}

} // namespace
} // namespace vorask
