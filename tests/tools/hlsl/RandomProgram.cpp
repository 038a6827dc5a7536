/*
 * Writes the text of a random HLSL program from a seed. MakeRandomProgram draws the profile from a
 * Mersenne Twister and hands the same engine to a Generator, whose Program writes the uniforms,
 * perhaps a helper function, and main. Statements and Statement call each other to build nested
 * blocks, while Leaf, Expression and Condition write the values from the Scope, the names readable
 * at that point. The order of draws decides the program: a draw added, dropped or moved shifts
 * those after it, and the seeds the tests keep would then make other programs.
 */
#include "tools/hlsl/RandomProgram.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace vorask::testing_support {

namespace {

// A variable the program may name at this point. The type is matched as text, so a float type must
// be spelt as TypeOf spells it for Leaf to find it.
struct Name {
    std::string name;
    std::string type; // float, float2..float4, float4x4, float4[3], bool, int, sampler
};
using Scope = std::vector<Name>;

// Where a statement stands: in a loop break and continue may end, but a continue skips a while loop's own
// increment, so none is written where the innermost loop is a while.
enum class Within { kFunction, kForLoop, kWhileLoop };

// Good for one program: loops_ and helper_ carry over from call to call and Program does not reset
// them. The engine is held by reference and must outlive the generator.
class Generator {
public:
    Generator(std::mt19937& engine, bool pixel, bool model3) : r_(engine), pixel_(pixel), model3_(model3) {}

    std::string Program();

private:
    // n must not be 0. Each call takes exactly one draw from the engine.
    std::uint32_t Below(std::uint32_t n) { return r_() % n; }
    // The engine gives whole numbers from 0 to 2^32 - 1, so a share p of them lies below p * 2^32:
    // for 0.25 the draw must be under 1073741824.
    bool Chance(double p) { return r_() < p * 4294967296.0; }
    int Between(int low, int high) { return low + static_cast<int>(Below(high - low + 1)); }
    template <typename T>
    T Pick(std::initializer_list<T> choices) {
        return *(choices.begin() + Below(static_cast<std::uint32_t>(choices.size())));
    }
    // The explicit template argument reaches the template above; a plain Pick(choices) would
    // choose this overload again and recurse without end.
    const char* Pick(std::initializer_list<const char*> choices) { return Pick<const char*>(choices); }

    static bool Has(const Scope& scope, const std::string& name) {
        return std::any_of(scope.begin(), scope.end(), [&](const Name& n) { return n.name == name; });
    }
    static std::string TypeOf(int size) { return size > 1 ? "float" + std::to_string(size) : "float"; }
    static std::string Lanes(int size) { return size > 1 ? std::string("xyzw").substr(0, size) : "x"; }
    // A float4 value read at size lanes.
    static std::string Narrowed(const std::string& value, int size) {
        // The value gets no brackets, so it must be something a swizzle can follow directly, like
        // a call: tex2D(...) at size 2 becomes tex2D(...).xy.
        return size == 4 ? value : value + "." + Lanes(size);
    }
    std::vector<std::string> OfType(const Scope& scope, const std::string& type) {
        std::vector<std::string> names;
        for (const Name& n : scope) {
            if (n.type == type) {
                names.push_back(n.name);
            }
        }
        return names;
    }
    // names must not be empty, since Below(0) would divide by zero; Leaf checks before it calls.
    std::string Any(const std::vector<std::string>& names) { return names[Below(names.size())]; }
    // Parts drawn in the order written (a braced list's elements are evaluated left to right, the operands
    // of + in no fixed order), so that a seed makes one program whatever the compiler.
    static std::string Cat(std::initializer_list<std::string> parts) {
        std::string text;
        for (const std::string& part : parts) {
            text += part;
        }
        return text;
    }

    std::string Leaf(const Scope& scope, int size);
    std::string Expression(const Scope& scope, int size, int depth = 0);
    std::string Condition(const Scope& scope);
    std::vector<std::string> Statements(Scope scope, int count, Within within);
    std::vector<std::string> Statement(Scope& scope, Within within);
    void Indented(std::vector<std::string>& lines, const std::vector<std::string>& block) {
        for (const std::string& l : block) {
            lines.push_back("    " + l);
        }
    }
    // False for ps_2_0 alone, which has no flow control instructions: its branches must be
    // flattened and its loops unrolled, so [branch], [loop] and the bound n are not written for
    // it.
    bool KeepsLoops() const { return model3_ || !pixel_; }

    std::mt19937& r_;
    bool pixel_;
    bool model3_;
    int depth_ = 0;
    int loops_ = 0; // loop variables named so far
    // Set only once the helper's text is complete, so that its own body cannot call it: HLSL
    // allows no recursion.
    bool helper_ = false;
};

// Ends an expression with a name or a literal. Of the draws 0 to 9, those below 5 take a variable
// of the size wanted, 5 to 7 take lanes of a float4, and 8 and 9 a literal. Where no variable has
// that size, the draws below 5 go to the float4 too.
std::string Generator::Leaf(const Scope& scope, int size) {
    const std::vector<std::string> same = OfType(scope, TypeOf(size));
    const std::vector<std::string> wide = OfType(scope, "float4");
    const std::uint32_t k = Below(10);
    if (!same.empty() && k < 5) {
        return Any(same);
    }
    if (!wide.empty() && k < 8) {
        std::string swizzle;
        for (int i = 0; i < size; ++i) {
            swizzle += "xyzw"[Below(4)];
        }
        return Any(wide) + "." + swizzle;
    }
    if (size == 1) {
        return Pick({"0.5", "2.0", "-1.25", "3", "0.0", "1e-3", "100.0"});
    }
    std::string text = TypeOf(size) + "(";
    for (int i = 0; i < size; ++i) {
        text += std::string(i > 0 ? ", " : "") + Pick({"0.5", "1.0", "-2.0", "0.25", "0"});
    }
    return text + ")";
}

// Each operand is written one level deeper, and past depth 3 only a Leaf comes back, so the
// recursion ends. A case that does not suit the size or the names in scope breaks out to the last
// line, which tries again one level down.
std::string Generator::Expression(const Scope& scope, int size, int depth) {
    if (depth > 3 || Chance(0.25)) {
        return Leaf(scope, size);
    }
    const auto a = [&] { return Expression(scope, size, depth + 1); };
    const auto s = [&] { return Expression(scope, 1, depth + 1); };
    switch (Below(16)) {
    case 0:
        return Cat({"(", a(), " ", Pick({"+", "-", "*"}), " ", a(), ")"});
    case 1:
        // The divisor is never 0: it is 2.0, or an absolute value plus 1.0.
        return Cat(
            {"(", a(), " / ", Chance(0.5) ? std::string("2.0") : Cat({"(abs(", a(), ") + 1.0)"}), ")"});
    case 2:
        return Cat({Pick({"sin", "cos", "frac", "abs", "saturate", "floor", "ceil", "exp2", "sqrt", "rsqrt",
                          "log2", "exp", "log", "round", "trunc", "sign", "radians", "degrees"}),
                    "(", a(), ")"});
    case 3:
        return Cat({Pick({"max", "min", "pow", "step", "fmod", "atan2"}), "(", a(), ", ", a(), ")"});
    case 4:
        return Cat({"lerp(", a(), ", ", a(), ", ", a(), ")"});
    case 5:
        return Cat(
            {"(", s(), " ", Pick({"<", ">", ">=", "<=", "==", "!="}), " ", s(), " ? ", a(), " : ", a(), ")"});
    case 6:
        if (size == 1) {
            // Drawn once and written twice, so that the compiler meets a repeated subexpression.
            const std::string v = Expression(scope, Pick({2, 3, 4}), depth + 1);
            return "dot(" + v + ", " + v + ")";
        }
        break;
    case 7:
        if (size == 1) {
            return "length(" + Expression(scope, Pick({2, 3, 4}), depth + 1) + ")";
        }
        break;
    case 8:
        if (size > 1) {
            return "normalize(" + a() + ")";
        }
        break;
    case 9:
        if (size == 4 && Has(scope, "m")) {
            return "mul(" + a() + ", m)";
        }
        break;
    case 10:
        return Cat({"clamp(", a(), ", ", s(), ", ", s(), ")"});
    case 11:
        if (pixel_ && Has(scope, "tex")) {
            return Narrowed("tex2D(tex, " + Expression(scope, 2, depth + 1) + ")", size);
        }
        break;
    case 12:
        if (helper_) {
            return Narrowed("helper(" + Expression(scope, 4, depth + 1) + ")", size);
        }
        break;
    case 13:
        if (Has(scope, "arr")) {
            // Three in four indices are literals. The others are computed, and abs and min hold
            // them to the array's elements, 0 to 2.
            const std::string index =
                Chance(0.75) ? std::string(Pick({"0", "1", "2"})) : "min(abs((int)" + s() + "), 2)";
            return Narrowed("arr[" + index + "]", size);
        }
        break;
    case 14:
        return "-(" + a() + ")";
    case 15:
        if (size == 1 && Has(scope, "n")) {
            return "(float)n";
        }
        break;
    default:
        break;
    }
    return a();
}

// Both sides start at depth 2 and so stay short. One draw in five joins a further Condition, so a
// chain has no fixed limit but is rarely long.
std::string Generator::Condition(const Scope& scope) {
    const std::uint32_t k = Below(5);
    if (k == 0 && Has(scope, "flag")) {
        return "flag";
    }
    const std::string comparison =
        Cat({Expression(scope, 1, 2), " ", Pick({"<", ">", ">=", "<=", "==", "!="}), " ",
             Expression(scope, 1, 2)});
    if (k == 1) {
        return Cat({comparison, " ", Pick({"&&", "||"}), " ", Condition(scope)});
    }
    if (k == 2) {
        return "!(" + comparison + ")";
    }
    return comparison;
}

// The scope comes by value: a variable declared here is seen by the later statements of this block
// and their inner blocks, and is gone when the block ends, as in HLSL. Some statements come to
// nothing, so count is an upper limit.
std::vector<std::string> Generator::Statements(Scope scope, int count, Within within) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        const std::vector<std::string> more = Statement(scope, within);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    return lines;
}

// Returns the statement's lines and adds a declared name to the caller's scope. Choices 0 to 3,
// declarations and assignments, are the only ones left at depth 4, so blocks nest at most three
// deep. A choice that cannot stand here, such as 8 outside a loop, gives no lines.
std::vector<std::string> Generator::Statement(Scope& scope, Within within) {
    ++depth_;
    std::vector<std::string> lines;
    const std::uint32_t k = Below(depth_ < 4 ? 12 : 4);
    if (k <= 1) {
        const int size = Pick({1, 2, 3, 4});
        // The scope's size is the number. An inner block starts from a copy of the outer scope and
        // only grows, so no visible name is taken twice: with six names in scope the next variable
        // is v6.
        const std::string name = "v" + std::to_string(scope.size());
        lines.push_back(TypeOf(size) + " " + name + " = " + Expression(scope, size) + ";");
        // Added after the initialiser is written, so that a variable is not read in its own
        // declaration.
        scope.push_back({name, TypeOf(size)});
    } else if (k <= 3) {
        std::vector<Name> targets;
        for (const Name& n : scope) {
            // Uniforms, inputs and loop counters are no targets; a counter changed in the body
            // could keep its loop from ending.
            if (n.name[0] == 'v' || n.name == "acc") {
                targets.push_back(n);
            }
        }
        if (!targets.empty()) {
            const Name& target = targets[Below(targets.size())];
            const int size = target.type == "float" ? 1 : target.type.back() - '0';
            if (size > 1 && Chance(0.3)) {
                std::string mask;
                for (int i = 0; i < size; ++i) {
                    // Lanes are taken in the order xyzw and once each, as a write mask needs. The
                    // value is as wide as the mask is long: .xz takes a float2.
                    if (Chance(0.5)) {
                        mask += "xyzw"[i];
                    }
                }
                if (mask.empty()) {
                    mask = "xyzw"[Below(size)];
                }
                lines.push_back(Cat({target.name, ".", mask, " ", Pick({"=", "+=", "*=", "-="}), " ",
                                     Expression(scope, static_cast<int>(mask.size())), ";"}));
            } else {
                lines.push_back(Cat({target.name, " ", Pick({"=", "+=", "*=", "-=", "/="}), " ",
                                     Expression(scope, size), ";"}));
            }
        }
    } else if (k <= 5) {
        const char* attribute =
            KeepsLoops() ? Pick({"", "", "[branch] ", "[flatten] "}) : Pick({"", "[flatten] "});
        lines.push_back(std::string(attribute) + "if (" + Condition(scope) + ") {");
        Indented(lines, Statements(scope, Between(1, 3), within));
        if (Chance(0.5)) {
            lines.push_back("} else {");
            Indented(lines, Statements(scope, Between(1, 3), within));
        }
        lines.push_back("}");
    } else if (k <= 7) {
        const std::string i = "i" + std::to_string(loops_++);
        std::string bound = Pick({"2", "3", "4", "1", "0"});
        const std::string attribute =
            KeepsLoops() ? Pick({"", "[unroll] ", "[loop] "}) : Pick({"", "[unroll] "});
        // A loop to n must be kept as a loop, since its count is unknown when compiling: not under
        // [unroll], not in ps_2_0, and here not inside another loop.
        if (Has(scope, "n") && KeepsLoops() && Chance(0.3) && attribute != "[unroll] " &&
            within == Within::kFunction) {
            bound = "n";
        }
        lines.push_back(attribute + "for (int " + i + " = 0; " + i + " < " + bound + "; " + i + "++) {");
        Scope inner = scope;
        // Leaf asks for no int and assignments pass over this name, so the body neither reads nor
        // changes the counter; the entry still moves the numbering of variables on.
        inner.push_back({i, "int"});
        Indented(lines, Statements(inner, Between(1, 3), Within::kForLoop));
        lines.push_back("}");
    } else if (k == 8 && within != Within::kFunction) {
        lines.push_back(Cat({"if (", Condition(scope), ") ",
                             within == Within::kForLoop && Chance(0.5) ? "continue" : "break", ";"}));
    } else if (k == 9) {
        lines.push_back("acc += " + Expression(scope, 4) + ";");
    } else if (k == 10 && pixel_ && Chance(0.3)) {
        lines.push_back("clip(" + Expression(scope, Pick({1, 4})) + ");");
    } else if (k == 11) {
        const std::string w = "w" + std::to_string(loops_++);
        lines.push_back("int " + w + " = 0;");
        lines.push_back("while (" + w + " < " + Pick({"2", "3"}) + ") {");
        Scope inner = scope;
        inner.push_back({w, "int"});
        Indented(lines, Statements(inner, Between(1, 2), Within::kWhileLoop));
        lines.push_back("    " + w + "++;");
        lines.push_back("}");
    }
    --depth_;
    return lines;
}

std::string Generator::Program() {
    std::vector<std::string> lines;
    Scope scope;
    lines.push_back("float4 c0;");
    scope.push_back({"c0", "float4"});
    lines.push_back("float4 c1 : register(c" + std::to_string(Pick({4, 10, 20})) + ");");
    scope.push_back({"c1", "float4"});
    lines.push_back("float k0;");
    scope.push_back({"k0", "float"});
    const auto uniform = [&](double chance, const char* declaration, const char* name, const char* type) {
        if (Chance(chance)) {
            lines.push_back(declaration);
            scope.push_back({name, type});
        }
    };
    uniform(0.5, "float4x4 m;", "m", "float4x4");
    uniform(0.4, "float4 arr[3];", "arr", "float4[3]");
    uniform(0.4, "bool flag;", "flag", "bool");
    if (KeepsLoops()) {
        uniform(0.4, "int n;", "n", "int");
    }
    if (pixel_) {
        uniform(0.6, "sampler2D tex;", "tex", "sampler");
    }
    if (Chance(0.4)) {
        lines.push_back("float4 helper(float4 p) {");
        lines.push_back("    float4 acc = p;");
        Scope inner = scope;
        inner.push_back({"p", "float4"});
        inner.push_back({"acc", "float4"});
        // Puts the helper's statements at depth 3, where they may hold one level of blocks instead
        // of three.
        depth_ = 2;
        Indented(lines, Statements(inner, Between(1, 3), Within::kFunction));
        depth_ = 0;
        lines.push_back("    return acc;");
        lines.push_back("}");
        helper_ = true;
    }
    if (pixel_) {
        lines.push_back("float4 main(float4 t0 : TEXCOORD0, float4 col : COLOR0) : COLOR0 {");
        scope.push_back({"t0", "float4"});
        scope.push_back({"col", "float4"});
    } else {
        lines.push_back("float4 main(float4 pos : POSITION, float4 t0 : TEXCOORD0, out float4 oT : "
                        "TEXCOORD0) : POSITION {");
        scope.push_back({"pos", "float4"});
        scope.push_back({"t0", "float4"});
    }
    lines.push_back("    float4 acc = t0;");
    scope.push_back({"acc", "float4"});
    Indented(lines, Statements(scope, Between(2, 7), Within::kFunction));
    if (!pixel_) {
        // An out parameter must have a value before main returns.
        lines.push_back("    oT = " + Expression(scope, 4) + ";");
    }
    lines.push_back("    return acc;");
    lines.push_back("}");
    std::string text;
    for (const std::string& l : lines) {
        text += l + "\n";
    }
    return text;
}

} // namespace

RandomProgram MakeRandomProgram(unsigned seed) {
    std::mt19937 engine(seed);
    RandomProgram program;
    program.profile = std::vector<std::string>{"vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0"}[engine() % 4];
    // The first letter tells pixel from vertex and the character at 3 is the model's major number.
    // The profile took the engine's first draw, so the generator goes on from the second.
    Generator generator(engine, program.profile[0] == 'p', program.profile[3] == '3');
    program.source = generator.Program();
    return program;
}

} // namespace vorask::testing_support
