#include "formats/shader/Bytecode.h"

namespace vorask::shader {

namespace {

// Source counts are those of shader models 2 and 3; sincos takes three in model 2, one in model 3.
constexpr OpcodeInfo kOpcodes[] = {
    {kNop, "nop", false, 0, 0},       {kMov, "mov", true, 1, 1},         {kAdd, "add", true, 2, 2},
    {kSub, "sub", true, 2, 2},        {kMad, "mad", true, 3, 3},         {kMul, "mul", true, 2, 2},
    {kRcp, "rcp", true, 1, 1},        {kRsq, "rsq", true, 1, 1},         {kDp3, "dp3", true, 2, 2},
    {kDp4, "dp4", true, 2, 2},        {kMin, "min", true, 2, 2},         {kMax, "max", true, 2, 2},
    {kSlt, "slt", true, 2, 2},        {kSge, "sge", true, 2, 2},         {kExp, "exp", true, 1, 1},
    {kLog, "log", true, 1, 1},        {kLit, "lit", true, 1, 1},         {kDst, "dst", true, 2, 2},
    {kLrp, "lrp", true, 3, 3},        {kFrc, "frc", true, 1, 1},         {kM4x4, "m4x4", true, 2, 2},
    {kM4x3, "m4x3", true, 2, 2},      {kM3x4, "m3x4", true, 2, 2},       {kM3x3, "m3x3", true, 2, 2},
    {kM3x2, "m3x2", true, 2, 2},      {kCall, "call", false, 1, 1},      {kCallNz, "callnz", false, 2, 2},
    {kLoop, "loop", false, 2, 2},     {kRet, "ret", false, 0, 0},        {kEndLoop, "endloop", false, 0, 0},
    {kLabel, "label", false, 1, 1},   {kDcl, "dcl", true, 0, 0},         {kPow, "pow", true, 2, 2},
    {kCrs, "crs", true, 2, 2},        {kSgn, "sgn", true, 1, 3},         {kAbs, "abs", true, 1, 1},
    {kNrm, "nrm", true, 1, 1},        {kSinCos, "sincos", true, 1, 3},   {kRep, "rep", false, 1, 1},
    {kEndRep, "endrep", false, 0, 0}, {kIf, "if", false, 1, 1},          {kIfC, "if", false, 2, 2},
    {kElse, "else", false, 0, 0},     {kEndIf, "endif", false, 0, 0},    {kBreak, "break", false, 0, 0},
    {kBreakC, "break", false, 2, 2},  {kMova, "mova", true, 1, 1},       {kDefB, "defb", true, 0, 0},
    {kDefI, "defi", true, 0, 0},      {kTexKill, "texkill", true, 0, 0}, {kTex, "texld", true, 2, 2},
    {kExpP, "expp", true, 1, 1},      {kLogP, "logp", true, 1, 1},       {kDef, "def", true, 0, 0},
    {kCmp, "cmp", true, 3, 3},        {kDp2Add, "dp2add", true, 3, 3},   {kDsx, "dsx", true, 1, 1},
    {kDsy, "dsy", true, 1, 1},        {kTexLdd, "texldd", true, 4, 4},   {kSetP, "setp", true, 2, 2},
    {kTexLdl, "texldl", true, 2, 2},  {kBreakP, "breakp", false, 1, 1},
};

constexpr std::string_view kUsageNames[kUsageCount] = {
    "position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
    "binormal", "tessfactor",  "positiont",    "color",  "fog",   "depth",    "sample"};

} // namespace

std::string_view UsageName(unsigned usage) {
    return usage < kUsageCount ? kUsageNames[usage] : std::string_view{};
}

Token Version::ToToken() const {
    const Token prefix = type == ShaderType::Vertex ? kVertexVersionPrefix : kPixelVersionPrefix;
    return prefix | static_cast<Token>(major) << 8 | static_cast<Token>(minor);
}

std::optional<Version> Version::FromToken(Token token) {
    Version version;
    if ((token & 0xFFFF0000) == kVertexVersionPrefix) {
        version.type = ShaderType::Vertex;
    } else if ((token & 0xFFFF0000) == kPixelVersionPrefix) {
        version.type = ShaderType::Pixel;
    } else {
        return std::nullopt;
    }
    version.major = static_cast<int>(token >> 8 & 0xFF);
    version.minor = static_cast<int>(token & 0xFF);
    // Models 2.0, 2.x (minor 1) and 3.0: the ones whose instruction tokens carry their length.
    const bool known =
        (version.major == 2 && version.minor <= 1) || (version.major == 3 && version.minor == 0);
    return known ? std::optional(version) : std::nullopt;
}

const OpcodeInfo* FindOpcode(unsigned opcode) {
    for (const OpcodeInfo& info : kOpcodes) {
        if (info.opcode == opcode) {
            return &info;
        }
    }
    return nullptr;
}

const OpcodeInfo* FindOpcode(std::string_view name) {
    for (const OpcodeInfo& info : kOpcodes) {
        if (info.name == name) {
            return &info;
        }
    }
    return nullptr;
}

} // namespace vorask::shader
