// The HLSL compiler on real engines' shaders (world/: FNA's XNA stock effects, OGRE's and Urho3D's
// programs, each job as its project compiles it), against what Microsoft's compiler made of each: the job
// compiles, its constant table is Microsoft's (names, register sets, registers, types), and both bytecodes
// compute the same on the interpreter over random inputs. world/status.tsv is where each job stands while
// the compiler does not yet take them all: the test holds every job to its line there, so that a job that
// comes to work, or stops working, is seen and the line changed with the change that did it.
#include "formats/shader/Decoder.h"
#include "formats/shader/ShaderModel.h"
#include "tools/hlsl/Compiler.h"
#include "tools/hlsl/ShaderComparison.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace vorask {
namespace {

const std::string kWorld = std::string(VORASK_HLSL_CORPUS_DIRECTORY) + "/world";

struct Job {
    std::string id;
    std::string source; // relative to world/
    std::string entry;
    std::string profile;
    std::string defines; // NAME=VALUE, space separated
    std::string flags;   // Microsoft's D3DCOMPILE flags: 0x400 prefers flow control
    std::string includes;
    std::string status; // its line in status.tsv
};

std::ostream& operator<<(std::ostream& out, const Job& job) {
    return out << job.id;
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::stringstream columns(line);
    for (std::string field; std::getline(columns, field, separator);) {
        fields.push_back(field);
    }
    return fields;
}

std::vector<Job> Jobs() {
    std::map<std::string, std::string> statuses;
    std::ifstream ledger(kWorld + "/status.tsv");
    for (std::string line; std::getline(ledger, line);) {
        const auto fields = Split(line, '\t');
        if (fields.size() >= 2 && !line.starts_with("#")) {
            statuses[fields[0]] = fields[1];
        }
    }
    std::vector<Job> jobs;
    std::ifstream manifest(kWorld + "/jobs.tsv");
    std::string line;
    std::getline(manifest, line); // the header
    while (std::getline(manifest, line)) {
        const auto fields = Split(line, '\t');
        if (fields.size() >= 7) {
            jobs.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
                            fields.size() > 7 ? fields[7] : "", statuses[fields[0]]});
        }
    }
    return jobs;
}

hlsl::CompileResult CompileJob(const Job& job) {
    hlsl::CompileOptions options;
    options.profile = job.profile;
    options.entry = job.entry;
    options.preferFlowControl = (std::strtoul(job.flags.c_str(), nullptr, 16) & 0x400) != 0;
    for (const std::string& define : Split(job.defines, ' ')) {
        if (!define.empty()) {
            const std::size_t equals = define.find('=');
            options.defines.emplace_back(define.substr(0, equals),
                                         equals == std::string::npos ? "1" : define.substr(equals + 1));
        }
    }
    for (const std::string& folder : Split(job.includes, ' ')) {
        if (!folder.empty()) {
            options.includeFolders.push_back(kWorld + "/" + folder);
        }
    }
    return hlsl::Compile(kWorld + "/" + job.source, options, hlsl::ReadSourceFile);
}

// Where the job stands: "ok", "refused X####" (our first error), "table" (another constant table) or
// "computes" (other values); detail says how.
std::string Standing(const Job& job, std::string& detail) {
    const hlsl::CompileResult result = CompileJob(job);
    if (!result.succeeded) {
        for (const std::string& m : result.messages) {
            if (const std::size_t at = m.find(": error "); at != std::string::npos) {
                detail = m;
                return "refused " + m.substr(at + 8, m.find(':', at + 8) - at - 8);
            }
        }
        return "refused";
    }
    std::ifstream file(kWorld + "/reference/" + job.id + ".bin", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    std::vector<shader::Token> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    const auto reference = shader::Decode(words);
    if (!reference) {
        detail = "Microsoft's bytecode: " + reference.Error().Text();
        return "reference";
    }
    detail = testing_support::ConstantTableDifference(result.shader, *reference);
    if (!detail.empty()) {
        return "table";
    }
    const auto compared = testing_support::CompareShaders(result.shader, *reference, 16, 2026);
    if (!compared.same) {
        detail = compared.difference;
        return "computes";
    }
    return "ok";
}

class World : public testing::TestWithParam<Job> {};

TEST_P(World, StandsWhereItsLineSays) {
    const Job& job = GetParam();
    std::string detail;
    const std::string standing = Standing(job, detail);
    EXPECT_EQ(standing, job.status) << job.id << "\t" << standing << "\n" << detail;
}

// The instruction table costs each of Microsoft's instructions as its listing counts them, so that what its
// compiler fits, the validator and the layer take.
TEST_P(World, MicrosoftsListingCountsTheSlotsTheTableCounts) {
    const Job& job = GetParam();
    std::ifstream file(kWorld + "/reference/" + job.id + ".bin", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    std::vector<shader::Token> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    const auto reference = shader::Decode(words);
    ASSERT_TRUE(reference) << reference.Error().Text();
    std::ifstream listingFile(kWorld + "/reference/" + job.id + ".bin.dis");
    const std::string listing((std::istreambuf_iterator<char>(listingFile)), {});
    const std::string lead = "// approximately ";
    const std::size_t at = listing.find(lead);
    ASSERT_NE(at, std::string::npos) << "the listing counts no instruction slots";
    const int counted = std::atoi(listing.c_str() + at + lead.size());
    shader::SlotCount slots(reference->version);
    for (const shader::Element& element : reference->elements) {
        if (const auto* i = std::get_if<shader::Instruction>(&element)) {
            if (const shader::InstructionInfo* info = shader::FindInstruction(i->opcode)) {
                slots.Add(*info);
            }
        }
    }
    EXPECT_EQ(slots.Total(), counted);
}

std::string JobName(const testing::TestParamInfo<Job>& info) {
    std::string name = info.param.id;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Hlsl, World, testing::ValuesIn(Jobs()), JobName);

} // namespace
} // namespace vorask
