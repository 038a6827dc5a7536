/*
 * Finds rows of the constant table kIntrinsics by linear scan, matching spellings
 * case-sensitively.
 */
#include "tools/hlsl/Intrinsics.h"

namespace vorask::hlsl {

const IntrinsicInfo* FindIntrinsic(std::string_view name) {
    for (const IntrinsicInfo& info : kIntrinsics) {
        if (info.name == name) {
            return &info;
        }
    }
    return nullptr;
}

const IntrinsicInfo& InfoOf(Intrinsic id) {
    for (const IntrinsicInfo& info : kIntrinsics) {
        if (info.id == id) {
            return info;
        }
    }
    // Enumerators and rows come from the same lists, so a listed id never gets here.
    return kIntrinsics[0];
}

} // namespace vorask::hlsl
