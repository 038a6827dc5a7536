// Instruction slots of our compiler's code against Microsoft's, over the reference corpus (cases.tsv) or
// the engines' jobs (world/jobs.tsv, Microsoft's count read from each listing): for every row that
// compiles, ours / Microsoft's as each listing counts them; per profile the median, the largest and the
// worst cases, as a Markdown table (standard output); with --over RATIO, every case above that ratio after
// the table; with --command TOOL, each corpus case's compile also timed as the command a build runs (TOOL
// compile, its process included), against the median case's. Several folders make one table, its last
// row over all of them.
//   vorask_slot_report CORPUS_DIR... [--over RATIO] [--command VORASK_ASSET]
#include "tools/hlsl/Compiler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Gathers one row for each shader that compiles, grouped by profile, and prints every figure only
// after all folders have been read. Each folder is searched for both manifests, jobs.tsv first,
// and both loops feed the same profiles map and failures counter through the timed lambda. The
// table, the list of cases over the ratio and the compile times are then all derived from that
// map, while the command times collect in a list of their own. The exit status is 1 for bad usage
// or when failures is above zero, which covers failed compiles and a failed command.
int main(int count, char** values) {
    using namespace vorask;
    if (count < 2) {
        std::fprintf(stderr,
                     "usage: vorask_slot_report CORPUS_DIR... [--over RATIO] [--command VORASK_ASSET]\n");
        return 1;
    }
    std::vector<std::string> corpora;
    double listedOver = 0;
    std::string command;
    for (int k = 1; k < count; ++k) {
        const std::string argument = values[k];
        // An option needs a value after it, and ++k steps over that value so the next pass does
        // not take it for a folder.
        if (argument == "--over" && k + 1 < count) {
            // Text that is not a number becomes 0, which is also the value that leaves the list of
            // cases out.
            listedOver = std::atof(values[++k]);
        } else if (argument == "--command" && k + 1 < count) {
            command = values[++k];
        } else {
            corpora.push_back(argument);
        }
    }
    // A compile as its command, three times: the median in microseconds.
    const auto commandTime = [&](const std::string& path, const std::string& profile,
                                 const std::string& flags) {
        // The flags text is turned into the tool's own switches and has to agree with the options
        // set for the same case below, so that both timings measure the same compile.
        const std::string line = command + " compile '" + path + "' --profile " + profile +
                                 (flags == "0x4"   ? " --skip-optimization"
                                  : flags == "0x8" ? " --pack-matrix row"
                                                   : "") +
                                 " -o /dev/null 2>/dev/null";
        std::vector<double> times;
        for (int run = 0; run < 3; ++run) {
            const auto started = std::chrono::steady_clock::now();
            if (std::system(line.c_str()) != 0) {
                // A negative time marks a failed command. It sorts before every real time, and the
                // summary at the end relies on that.
                return -1.0;
            }
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started)
                    .count());
        }
        std::sort(times.begin(), times.end());
        return times[1];
    };
    std::vector<std::pair<double, std::string>> commandTimes;
    struct Row {
        // Our slots divided by theirs, so 1.5 means half as many again. Rows with a count of 0 on
        // their side are left out before this division.
        double ratio;
        std::string name;
        int ours;
        int theirs;
        double micros; // the compile's time, the median of three
    };
    // Each compile three times, its median time kept with the result of the last.
    const auto timed = [](const std::string& path, const hlsl::CompileOptions& options, double& micros) {
        std::vector<double> times;
        hlsl::CompileResult result;
        for (int run = 0; run < 3; ++run) {
            const auto started = std::chrono::steady_clock::now();
            // The clock covers the whole Compile call, for failed compiles too; the caller looks
            // at succeeded afterwards.
            result = hlsl::Compile(path, options, hlsl::ReadSourceFile);
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started)
                    .count());
        }
        std::sort(times.begin(), times.end());
        micros = times[1];
        return result;
    };
    // Ordered by profile name, which fixes the order of the table's rows. An entry comes into
    // being only with its first row, so no profile here is ever empty.
    std::map<std::string, std::vector<Row>> profiles;
    int failures = 0;
    const auto split = [](const std::string& text, char separator) {
        std::vector<std::string> f;
        std::stringstream columns(text);
        // Empty fields between separators are kept, so columns stay in place, but an empty last
        // field is dropped: "a\t\tb" gives three fields and "a\t" gives one. Empty text gives
        // none.
        for (std::string field; std::getline(columns, field, separator);) {
            f.push_back(field);
        }
        return f;
    };
    for (const std::string& corpus : corpora) {
        std::string line;
        // A folder without this file goes straight on to cases.tsv, and one without cases.tsv adds
        // nothing there, so a folder may hold either or both.
        if (std::ifstream jobs(corpus + "/jobs.tsv"); jobs) {
            // id, source, entry, profile, defines (NAME=VALUE ...), flags, origin, includes
            std::getline(jobs, line);
            while (std::getline(jobs, line)) {
                const std::vector<std::string> f = split(line, '\t');
                std::ifstream listing(corpus + "/reference/" + f[0] + ".bin.dis");
                const std::string text((std::istreambuf_iterator<char>(listing)), {});
                const std::string lead = "// approximately ";
                const std::size_t at = text.find(lead);
                // A listing that cannot be opened reads as empty text, so its job is passed over
                // here and not counted as a failure. The eighth column, the includes, may be
                // absent.
                if (f.size() < 7 || at == std::string::npos) {
                    continue;
                }
                // atoi stops at the first character that is not a digit, so "// approximately 12
                // ..." yields 12.
                const int theirs = std::atoi(text.c_str() + at + lead.size());
                hlsl::CompileOptions options;
                options.profile = f[3];
                options.entry = f[2];
                options.preferFlowControl =
                    (std::strtoul(f[5].c_str(), nullptr, 16) & 0x400) != 0; // Microsoft's /Gfp
                for (const std::string& define : split(f[4], ' ')) {
                    const std::size_t equals = define.find('=');
                    // A bare name gets the value 1, and only the first equals sign separates:
                    // "FOG" becomes FOG and 1, "A=B=C" becomes A and "B=C".
                    options.defines.emplace_back(define.substr(0, equals), equals == std::string::npos
                                                                               ? "1"
                                                                               : define.substr(equals + 1));
                }
                for (const std::string& folder : split(f.size() > 7 ? f[7] : "", ' ')) {
                    options.includeFolders.push_back(corpus + "/" + folder);
                }
                double micros = 0;
                const auto result = timed(corpus + "/" + f[1], options, micros);
                // A count of 0 cannot be divided by, so such a job is dropped, but it is a failure
                // only if our compile failed as well.
                if (!result.succeeded || theirs == 0) {
                    failures += result.succeeded ? 0 : 1;
                    continue;
                }
                profiles[f[3]].push_back({static_cast<double>(result.instructionSlots) / theirs, f[0],
                                          result.instructionSlots, theirs, micros});
            }
        }
        std::ifstream manifest(corpus + "/cases.tsv");
        std::getline(manifest, line);
        while (std::getline(manifest, line)) {
            const std::vector<std::string> f = split(line, '\t');
            // The size test comes first because the later ones index up to f[4]. Rows dropped here
            // are not failures.
            if (f.size() < 5 || f[3] != "ok" || f[0].starts_with("e_") || std::atoi(f[4].c_str()) == 0) {
                continue;
            }
            hlsl::CompileOptions options;
            options.profile = f[1];
            options.skipOptimization = f[2] == "0x4";
            options.rowMajor = f[2] == "0x8";
            double micros = 0;
            const auto result = timed(corpus + "/cases/" + f[0] + ".hlsl", options, micros);
            if (!result.succeeded) {
                ++failures;
                continue;
            }
            const int theirs = std::atoi(f[4].c_str());
            const std::string name = f[0] + (f[2] == "0x4"   ? " (skip optimisation)"
                                             : f[2] == "0x8" ? " (row-major)"
                                                             : "");
            profiles[f[1]].push_back({static_cast<double>(result.instructionSlots) / theirs, name,
                                      result.instructionSlots, theirs, micros});
            // Reached only by cases that already compiled in this process, so a negative command
            // time comes from running the tool.
            if (!command.empty()) {
                commandTimes.emplace_back(commandTime(corpus + "/cases/" + f[0] + ".hlsl", f[1], f[2]),
                                          name + " " + f[1]);
            }
        }
    }
    std::printf("| profile | cases | total ours / Microsoft's | median | p90 | largest | above 1.5 | worst "
                "cases |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    // One row of the table: a profile's cases, or every case.
    const auto summarise = [](const std::string& label, std::vector<Row> rows) {
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.ratio < b.ratio; });
        const std::size_t n = rows.size();
        const double median = n % 2 ? rows[n / 2].ratio : (rows[n / 2 - 1].ratio + rows[n / 2].ratio) / 2;
        // The nearest rank at or above nine tenths of n, less one for the index: 10 rows give 99 /
        // 10 = 9, index 8; 11 rows give 108 / 10 = 10, index 9.
        const double p90 = rows[std::min(n - 1, (n * 9 + 9) / 10 - 1)].ratio;
        long ours = 0, theirs = 0;
        for (const Row& r : rows) {
            ours += r.ours;
            theirs += r.theirs;
        }
        const long above =
            std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.ratio > 1.5; });
        std::string worst;
        // Walks back from the largest ratio over at most three rows: with n = 10, k takes 9, 8 and
        // 7, and 6 + 4 > 10 ends it. With fewer rows, the test before the decrement stops it at
        // the front.
        for (std::size_t k = n; k-- > 0 && k + 4 > n;) {
            char text[160];
            std::snprintf(text, sizeof text, "%s%s %d/%d", worst.empty() ? "" : ", ", rows[k].name.c_str(),
                          rows[k].ours, rows[k].theirs);
            worst += text;
        }
        // The total divides the summed slots, so long shaders weigh more in it than in the median,
        // where each case counts once.
        std::printf("| %s | %zu | %.3f (%ld / %ld) | %.3f | %.2f | %.2f | %ld | %s |\n", label.c_str(), n,
                    static_cast<double>(ours) / theirs, ours, theirs, median, p90, rows.back().ratio, above,
                    worst.c_str());
    };
    std::vector<Row> every;
    for (auto& [profile, rows] : profiles) {
        summarise(profile, rows);
        every.insert(every.end(), rows.begin(), rows.end());
    }
    if (!every.empty()) {
        summarise("all", every);
    }
    std::vector<const Row*> all;
    for (const Row& r : every) {
        // These point into every, which must not grow or be reordered from here on.
        all.push_back(&r);
    }
    if (listedOver > 0) {
        std::printf("\ncases above %.2f:\n", listedOver);
        for (const auto& [profile, rows] : profiles) {
            for (const Row& r : rows) {
                if (r.ratio > listedOver) {
                    std::printf("%s %s %d/%d\n", profile.c_str(), r.name.c_str(), r.ours, r.theirs);
                }
            }
        }
    }
    // Compile time: every case against the median case, in this process.
    if (!all.empty()) {
        std::sort(all.begin(), all.end(), [](const Row* a, const Row* b) { return a->micros < b->micros; });
        // With an even number of cases this is the upper of the two middle ones, not their mean as
        // in the table: of four, index 2.
        const double median = all[all.size() / 2]->micros;
        std::printf("\ncompile time: median %.0f us; slowest %.0f us (%s), %.1fx the median", median,
                    all.back()->micros, all.back()->name.c_str(), all.back()->micros / median);
        const auto over =
            std::count_if(all.begin(), all.end(), [&](const Row* r) { return r->micros > 5 * median; });
        std::printf("; %ld above 5x the median:", static_cast<long>(over));
        // The order is ascending, so the walk from the slowest case can stop at the first one
        // within the limit.
        for (std::size_t k = all.size(); k-- > 0 && all[k]->micros > 5 * median;) {
            std::printf(" %s %.1fx", all[k]->name.c_str(), all[k]->micros / median);
        }
        std::printf("\n");
    }
    if (!commandTimes.empty()) {
        // Pairs compare by time first, which puts failed commands at the front and the slowest at
        // the back.
        std::sort(commandTimes.begin(), commandTimes.end());
        const double median = commandTimes[commandTimes.size() / 2].first;
        const long over = std::count_if(commandTimes.begin(), commandTimes.end(),
                                        [&](const auto& t) { return t.first > 5 * median || t.first < 0; });
        std::printf(
            "\nas the command (%s compile, its process included): median %.1f ms; slowest %.1f ms (%s), "
            "%.1fx the median; %ld above 5x the median or failed\n",
            command.c_str(), median / 1000, commandTimes.back().first / 1000,
            commandTimes.back().second.c_str(), commandTimes.back().first / median, over);
        // The front entry is the smallest, so its sign tells whether any command failed. However
        // many did, they add one to the count.
        failures += commandTimes.front().first < 0 ? 1 : 0;
    }
    if (failures > 0) {
        std::printf("\n%d rows did not compile\n", failures);
    }
    return failures > 0 ? 1 : 0;
}
