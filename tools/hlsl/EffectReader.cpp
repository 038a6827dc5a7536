/*
 * Reads an effect file into plain parts that outlive the parser's data. The file is parsed, its
 * functions are checked if it has compiles, and the compiles, techniques and shader objects are
 * then handed over. Errors in the check do not stop the copying, so succeeded must be consulted.
 */
#include "tools/hlsl/EffectReader.h"

#include "tools/hlsl/Parser.h"
#include "tools/hlsl/Semantics.h"

namespace vorask::hlsl {

// A place without a known file yields the first file's name alone, or an empty text when there are
// no files.
std::string EffectParts::Where(const SourceLocation& where) const {
    if (where.file < 0 || static_cast<std::size_t>(where.file) >= fileNames.size()) {
        return fileNames.empty() ? std::string() : fileNames[0];
    }
    return fileNames[static_cast<std::size_t>(where.file)] + ":" + std::to_string(where.line) + ":" +
           std::to_string(where.column);
}

EffectParts ReadEffect(const std::string& path, const CompileOptions& options, const FileReader& reader) {
    EffectParts parts;
    Diagnostics diagnostics;
    // Every return goes through here, since messages, file names and success are copied out of the
    // local diagnostics only at the end.
    const auto finish = [&]() -> EffectParts& {
        for (const Message& message : diagnostics.Messages()) {
            parts.messages.push_back(diagnostics.Format(message));
        }
        parts.fileNames = diagnostics.FileNames();
        parts.succeeded = !diagnostics.HasErrors();
        return parts;
    };
    TypeContext types;
    std::optional<TranslationUnit> parsed =
        ParseSourceFile(path, {options.defines, options.includeFolders}, options.rowMajor, reader,
                        diagnostics, types, parts.filesRead);
    if (!parsed) {
        return finish();
    }
    TranslationUnit& unit = *parsed;
    // The semantic pass checks the file's functions and that every compile names one of them.
    if (!unit.compiles.empty()) {
        Semantics semantics(diagnostics, types, *shader::Version::FromName("vs_3_0"));
        semantics.Check(unit, unit.compiles[0].function);
    }
    // The order is kept because states and shader objects hold indices into this list. Arguments
    // are reduced to their number.
    for (const EffectCompile& compile : unit.compiles) {
        parts.compiles.push_back(
            {compile.profile, compile.function, static_cast<int>(compile.arguments.size()), compile.where});
    }
    parts.techniques = std::move(unit.techniques);
    parts.shaderObjects = std::move(unit.shaderObjects);
    return finish();
}

} // namespace vorask::hlsl
