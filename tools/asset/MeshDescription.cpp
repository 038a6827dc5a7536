/*
 * Turns one line of description words into a MeshDescription, or into a failure that carries the
 * place of the offending word. ParseMeshDescription splits the text and insists on a single line;
 * ParseMeshWords then reads the kind, takes a model's file name, and looks each further word up in
 * the table of settings for that kind. A table entry says how many values follow its word and
 * holds the function that checks and stores them. The error texts are made from the same tables,
 * so a setting added to one is parsed and named in messages without touching the loop.
 */
#include "tools/asset/MeshDescription.h"

#include "tools/asset/Texture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vorask::asset {

namespace {

using Kind = MeshDescription::Kind;

// One setting: its word, how many values follow it, and what it does with them.
struct Setting {
    std::string_view name;
    // The parser accepts exactly least or exactly most values, nothing between: floor's color has
    // 3 and 6, so 4 or 5 numbers are refused.
    std::size_t least, most; // values after the word
    // When set, the parser passes zeros as the values, one per word, so apply has to read the text
    // in words instead.
    bool words;              // the values are words, not numbers
    // Applies the values or says what is wrong with them; values[i] is written at words[i].
    std::function<Status(MeshDescription&, std::span<const float>, std::span<const DescriptionWord>)> apply;
};

// The comparisons are written so that a NaN fails them and is refused. The upper end is always
// included; lowIncluded decides about the lower one, so 0 passes for ambient but not for a radius.
Status InRange(const DescriptionWord& word, float value, float low, float high, bool lowIncluded,
               std::string_view what) {
    if ((lowIncluded ? value >= low : value > low) && value <= high) {
        return {};
    }
    return Failure(std::string(what), word.Where());
}

// A whole number within low..high into `into`; into is left alone otherwise, as the value may not fit an int.
Status Whole(int& into, const DescriptionWord& word, float value, int low, int high, std::string_view name) {
    // The range is tested on the float before the cast, since casting a float beyond int's range
    // is undefined. For detail, 16 is stored, while 16.5 differs from its floor, 16, and is
    // refused.
    if (value == std::floor(value) && value >= static_cast<float>(low) && value <= static_cast<float>(high)) {
        into = static_cast<int>(value);
        return {};
    }
    return Failure(std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high),
                   word.Where());
}

// Needs at least three values, with words[i] the source of values[i], so that the failure points
// at the very channel that is out of range.
Result<Rgb> Colour(std::span<const float> values, std::span<const DescriptionWord> words) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Written as a negation so that a NaN is refused as well.
        if (!(values[i] >= 0.0f && values[i] <= 1.0f)) {
            return Failure("a colour's red, green and blue run from 0 to 1", words[i].Where());
        }
    }
    return Rgb{values[0], values[1], values[2]};
}

// Stores the value before checking it. The parser returns only the error when a setting fails, so
// a refused value does not reach its caller.
Status Extent(float& into, std::span<const float> values, std::span<const DescriptionWord> words,
              std::string_view name) {
    into = values[0];
    return InRange(words[0], values[0], 0.0f, kMaxExtent, false,
                   std::string(name) + " lies above 0 and up to 10^6");
}

// Stores the colour in both d.color and d.import.color, so one function serves the procedural
// kinds and models. The parser has already made sure of 3 or 6 values; with 3, secondColor stays
// empty.
Status ApplyColour(MeshDescription& d, std::span<const float> values,
                   std::span<const DescriptionWord> words) {
    const auto first = Colour(values.first(3), words.first(3));
    if (!first) {
        return first.Error();
    }
    d.color = *first;
    d.import.color = *first;
    if (values.size() == 6) {
        const auto second = Colour(values.subspan(3), words.subspan(3));
        if (!second) {
            return second.Error();
        }
        d.secondColor = *second;
    }
    return {};
}

// The tables are static and built on the first call, so the returned reference stays valid. color
// has to be defined ahead of sphere and model, which copy it; floor has an entry of its own
// because it also takes six numbers.
const std::vector<Setting>& SettingsOf(Kind kind) {
    static const Setting color{"color", 3, 3, false, ApplyColour};
    static const std::vector<Setting> sphere = {
        {"radius", 1, 1, false,
         [](MeshDescription& d, auto v, auto w) { return Extent(d.radius, v, w, "a radius"); }},
        {"detail", 1, 1, false,
         [](MeshDescription& d, auto v, auto w) {
             return Whole(d.detail, w[0], v[0], 3, kMaxDetail, "detail");
         }},
        color,
    };
    static const std::vector<Setting> floor = {
        {"size", 1, 1, false,
         [](MeshDescription& d, auto v, auto w) { return Extent(d.size, v, w, "a size"); }},
        {"tiles", 1, 1, false,
         [](MeshDescription& d, auto v, auto w) {
             return Whole(d.tiles, w[0], v[0], 1, kMaxTiles, "tiles");
         }},
        {"color", 3, 6, false, ApplyColour},
    };
    static const std::vector<Setting> model = {
        color,
        {"fit", 1, 1, false,
         [](MeshDescription& d, auto v, auto w) {
             // The assignment gives the optional a value, which has to exist before Extent can
             // take a reference to it.
             d.import.fit = v[0];
             return Extent(*d.import.fit, v, w, "fit");
         }},
        {"up", 1, 1, true,
         [](MeshDescription& d, auto, std::span<const DescriptionWord> w) -> Status {
             static constexpr std::pair<std::string_view, UpAxis> kAxes[] = {
                 {"y", UpAxis::kY},       {"-y", UpAxis::kMinusY}, {"z", UpAxis::kZ},
                 {"-z", UpAxis::kMinusZ}, {"x", UpAxis::kX},       {"-x", UpAxis::kMinusX}};
             for (const auto& [name, axis] : kAxes) {
                 if (w[0].text == name) {
                     d.import.up = axis;
                     return {};
                 }
             }
             return Failure("up is x, -x, y, -y, z or -z", w[0].Where());
         }},
        {"light", 3, 3, false,
         [](MeshDescription& d, auto v, auto w) -> Status {
             // Only all three at zero are refused; a vector of another length is stored as
             // written, not normalised here.
             if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) {
                 return Failure("light is a direction towards the light, not 0 0 0", w[0].Where());
             }
             d.import.lighting.towardsLight = {v[0], v[1], v[2]};
             return {};
         }},
        {"ambient", 1, 1, false,
         [](MeshDescription& d, auto v, auto w) {
             d.import.lighting.ambient = v[0];
             return InRange(w[0], v[0], 0.0f, 1.0f, true, "ambient runs from 0 to 1");
         }},
        {"unlit", 0, 0, false,
         [](MeshDescription& d, auto, auto) -> Status {
             d.import.lit = false;
             return {};
         }},
        {"texture-detail", 1, 1, false,
         [](MeshDescription& d, auto v, auto w) {
             // Whole writes an int while the option is unsigned, hence the local. It starts at 0
             // so that the cast below has a defined value even when Whole refuses the number.
             int texels = 0;
             const Status whole = Whole(texels, w[0], v[0], 1, kMaxTextureSide, "texture-detail");
             d.import.textureDetail = static_cast<unsigned>(texels);
             return whole;
         }},
        {"no-textures", 0, 0, false,
         [](MeshDescription& d, auto, auto) -> Status {
             d.import.textures = false;
             return {};
         }},
    };
    switch (kind) {
    case Kind::kSphere:
        return sphere;
    case Kind::kFloor:
        return floor;
    case Kind::kModel:
        break;
    }
    return model;
}

// Joins the names for an error text: the sphere's table gives "radius, detail or color".
std::string Names(const std::vector<Setting>& settings) {
    std::string names;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == settings.size() ? " or " : ", ") + std::string(settings[i].name);
    }
    return names;
}

// Gives texts such as "1 number", "3 numbers", "3 or 6 numbers" or "1 word".
std::string CountText(const Setting& setting) {
    const std::string values = setting.words ? "word" : "number";
    if (setting.least == setting.most) {
        return std::to_string(setting.least) + " " + values + (setting.least == 1 ? "" : "s");
    }
    return std::to_string(setting.least) + " or " + std::to_string(setting.most) + " " + values + "s";
}

} // namespace

// words must not be empty, as the first is read at once. Settings that are not given keep the
// defaults of MeshDescription, and the first problem found ends the parse.
Result<MeshDescription> ParseMeshWords(std::span<const DescriptionWord> words) {
    MeshDescription d;
    const std::string_view kind = words[0].text;
    if (kind == "sphere") {
        d.kind = Kind::kSphere;
    } else if (kind == "floor") {
        d.kind = Kind::kFloor;
    } else if (kind == "model" || kind == "obj") {
        d.kind = Kind::kModel;
    } else {
        return Failure("unknown mesh kind '" + std::string(kind) + "': sphere, floor or model",
                       words[0].Where());
    }
    std::size_t at = 1;
    if (d.kind == Kind::kModel) {
        if (words.size() < 2) {
            return Failure(std::string(kind) + " needs the model file's name", words[0].Where());
        }
        d.model = words[1].text;
        d.modelWhere = words[1].Where();
        at = 2;
    }
    const std::vector<Setting>& settings = SettingsOf(d.kind);
    if (d.kind == Kind::kModel) {
        if (UnclosedQuote(words[1])) {
            return Failure("the quoted file name has no closing quote", words[1].Where());
        }
        // "model fit 2": a setting where the file's name belongs, with its value after it.
        const bool setting = std::any_of(settings.begin(), settings.end(),
                                         [&](const Setting& s) { return s.name == words[1].text; });
        // Only a number after the setting's word gives the mistake away. In "model fit unlit" the
        // third word is no number, so fit is taken as the file's name and unlit as a setting.
        if (setting && words.size() > 2 && ParseNumber(words[2].text)) {
            return Failure(std::string(kind) + " needs the model file's name first: " + std::string(kind) +
                               " FILE " + std::string(words[1].text) + " ...",
                           words[1].Where());
        }
    }
    // Runs parallel to settings: given[i] tells whether settings[i] has been seen.
    std::vector<bool> given(settings.size(), false);
    while (at < words.size()) {
        const DescriptionWord& word = words[at];
        std::size_t which = 0;
        while (which < settings.size() && settings[which].name != word.text) {
            ++which;
        }
        if (which == settings.size()) {
            return Failure("unknown word '" + std::string(word.text) + "' for a " +
                               (d.kind == Kind::kModel ? std::string("model") : std::string(kind)) + ": " +
                               Names(settings),
                           word.Where());
        }
        const Setting& setting = settings[which];
        if (given[which]) {
            return Failure(std::string(setting.name) + " is given twice", word.Where());
        }
        given[which] = true;
        ++at;
        std::vector<float> values;
        const std::size_t first = at;
        // Takes as many values as the setting allows and stops early at a word that is no number.
        // For a floor, "color 1 0 0 tiles 4" stops at tiles with three values, and tiles is then
        // read as the next setting.
        while (at < words.size() && at - first < setting.most) {
            if (setting.words) {
                values.push_back(0);
            } else if (const auto number = ParseNumber(words[at].text)) {
                values.push_back(*number);
            } else {
                break;
            }
            ++at;
        }
        const bool countFits = values.size() == setting.least || values.size() == setting.most;
        if (!countFits) {
            // Points at the word found where a value was expected, or at the setting itself when
            // the words ran out. For a floor, "color 1 0 0 1 tiles 4" yields four values and is
            // refused at tiles.
            const Location where = at < words.size() ? words[at].Where() : word.Where();
            return Failure(std::string(setting.name) + " takes " + CountText(setting) +
                               (at < words.size() ? ", not '" + std::string(words[at].text) + "'" : ""),
                           where);
        }
        // The values and the subspan have the same length and order, which is what lets apply
        // report a value at its own word.
        if (Status applied = setting.apply(d, values, words.subspan(first, values.size())); !applied) {
            return applied.Error();
        }
    }
    return d;
}

Result<MeshDescription> ParseMeshDescription(std::string_view text) {
    const auto lines = SplitDescription(text);
    if (lines.empty()) {
        // There is no word to point at, so the place is worked out from the text itself.
        return Failure("the description is empty: it starts with sphere, floor or model",
                       Location::AtText(LineAfter(text), 1));
    }
    if (lines.size() > 1) {
        return Failure("a mesh description is one line; this is a second", lines[1][0].Where());
    }
    return ParseMeshWords(lines[0]);
}

} // namespace vorask::asset
