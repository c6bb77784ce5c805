/*
 * Prints the entity tree of one scene from the build list. runInspect sets up a game world with
 * default options, finds the scene by name, loads it and dumps its root entities to JSON. That
 * JSON is either printed whole or handed to readableTree, which walks it recursively and keeps a
 * short selection of fields. The readable form thus depends on the dump's keys and not on the
 * entities themselves.
 */
#include "app/inspect.h"

#include <algorithm>
#include <cctype>

#include "app/game_setup.h"
#include "app/report.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"

namespace sk::app {

namespace {

using nlohmann::json;

constexpr std::size_t kFieldsShown = 3;
constexpr std::size_t kLongestValue = 32;

bool sameLetters(std::string_view a, std::string_view b) {
    // The casts matter: tolower is undefined for negative values, which a plain char can hold for
    // letters outside ASCII.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string shortNumber(const json& v) {
    char buf[32];
    // %g keeps six significant digits and drops trailing zeros: 0.5 stays 0.5, and 1234567 becomes
    // 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%g", v.get<double>());
    return buf;
}

// A field worth a glance: set to something (a text or a reference first, then true, then
// a number not zero); layout vectors and lists are left to --json.
std::optional<std::string> glance(const json& v, int pass) {
    std::string shown;
    if (pass == 0 && v.is_string() && !v.get<std::string>().empty()) shown = jsonText(v, -1);
    else if (pass == 1 && v.is_boolean() && v.get<bool>()) shown = "true";
    else if (pass == 2 && v.is_number() && v.get<double>() != 0) shown = shortNumber(v);
    else return std::nullopt;
    // The dots count towards the limit: a text of 40 characters keeps its first 29 and ends up 32
    // long.
    if (shown.size() > kLongestValue) shown = shown.substr(0, kLongestValue - 3) + "...";
    return shown;
}

bool isZero(const json& v) {
    // An empty array also counts as zero, so its entity prints no position.
    return v.is_array() && std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number() && x == 0; });
}

// Writes one entity and then its children one level deeper. Absent keys fall back to defaults, so
// a sparse dump still prints.
void writeEntity(const json& e, int depth, std::string& out) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += indent + e.value("name", std::string("?"));
    if (std::string tag = e.value("tag", std::string()); !tag.empty() && tag != "Untagged") out += "  #" + tag;
    if (!e.value("active", true)) out += "  (inactive)";
    if (e.contains("position") && !isZero(e["position"])) {
        std::string at;
        for (const json& x : e["position"]) at += (at.empty() ? "" : ", ") + shortNumber(x);
        out += "  at (" + at + ")";
    }
    out += "\n";
    const json components = e.value("components", json::array()), children = e.value("children", json::array());
    for (const json& c : components) {
        out += indent + "  - " + c.value("type", std::string("?"));
        if (!c.value("enabled", true)) out += " (disabled)";
        std::vector<std::string> shown;
        const json fields = c.value("fields", json::object());
        // Each pass takes one kind of value, so texts fill the three places before true flags, and
        // those before numbers. With speed 5, loop true and clip "a", clip comes first and speed
        // last. A value fits one pass at most, so no field appears twice.
        for (int pass = 0; pass < 3; ++pass)
            for (const auto& [name, value] : fields.items())
                if (shown.size() < kFieldsShown)
                    if (auto v = glance(value, pass)) shown.push_back(name + "=" + *v);
        for (std::size_t i = 0; i < shown.size(); ++i) out += (i == 0 ? "  " : ", ") + shown[i];
        out += "\n";
    }
    for (const json& child : children) writeEntity(child, depth + 1, out);
}

}  // namespace

std::string readableTree(const json& roots) {
    std::string out;
    for (const json& root : roots) writeEntity(root, 0, out);
    return out;
}

int runInspect(const InspectOptions& options, std::FILE* out, std::FILE* err) {
    auto world = makeGameWorld(GameOptions{});
    if (!world) {
        std::fprintf(err, "skirmish inspect: %s\n", world.error().c_str());
        return 2;
    }
    World& w = **world;
    std::string scene, names;
    for (const SceneDef& d : w.scenes().buildList()) {
        // An exact name wins over one that differs in case, wherever it stands in the list; among
        // names that differ only in case, the first is kept.
        if (d.name == options.scene || (scene.empty() && sameLetters(d.name, options.scene))) scene = d.name;
        names += (names.empty() ? "" : ", ") + d.name;
    }
    if (scene.empty()) {
        std::fprintf(err, "skirmish inspect: no scene named '%s'; the scenes are: %s\n", options.scene.c_str(),
                     names.c_str());
        return 2;
    }
    if (Status loaded = w.scenes().loadNow(scene); !loaded) {
        std::fprintf(err, "skirmish inspect: %s\n", loaded.message().c_str());
        return 2;
    }
    json tree = json::array();
    for (Entity* root : w.rootEntities()) tree.push_back(dumpEntityTree(w, *root));
    // The readable tree already ends each line with a newline; the JSON text gets one here.
    const std::string text = options.json ? jsonText(tree) + "\n" : readableTree(tree);
    std::fputs(text.c_str(), out);
    return 0;
}

} // namespace sk::app
