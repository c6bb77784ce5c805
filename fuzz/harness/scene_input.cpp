/*
 * Loads fuzz bytes as a scene with up to three prefab files, then uses what was built.
 * loadSceneInput splits the bytes at NULs, and writePrefabs brings a folder on disk into line with
 * the prefab parts before the loader runs. Each input gets a fresh World, while the folder and the
 * record of what is in it last for the whole process. A scene that loads is dumped and stepped
 * once, which lets Probe follow the references the loader filled in.
 */
#include "fuzz/harness/scene_input.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/field_codecs.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"

namespace sk::fuzz {
namespace {

namespace fs = std::filesystem;

// Bounds both the splitting of the input and the record of written files. Bytes after the third
// prefab part are ignored.
constexpr std::size_t kMaxPrefabs = 3;

// Two component types with a field of every kind the codecs know.
class Target : public Component {
public:
    int hp = 0;
    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("hp", &T::hp);
    }
};

class Probe : public Component {
public:
    int count = 0;
    std::uint8_t small = 0;
    std::int64_t big = 0;
    float speed = 0;
    double precise = 0;
    bool flag = false;
    std::string label;
    vec2 size{0};
    vec3 offset{0};
    vec4 tint{0};
    // Starts as the identity rotation, since an all-zero quaternion is not a rotation.
    quat turn = kIdentity;
    std::vector<int> levels;
    std::vector<bool> switches;
    std::vector<std::string> lines;
    Ref<Entity> follow;
    Ref<Transform> anchor;
    Ref<Target> target;
    std::vector<Ref<Entity>> waypoints;
    std::vector<Ref<Target>> targets;

    template <class T>
    static void describe(FieldTable<T>& t) {
        // The strings are the field names the types are described by, and they cover each data
        // member of Probe.
        t.field("count", &T::count)
            .field("small", &T::small)
            .field("big", &T::big)
            .field("speed", &T::speed)
            .field("precise", &T::precise)
            .field("flag", &T::flag)
            .field("label", &T::label)
            .field("size", &T::size)
            .field("offset", &T::offset)
            .field("tint", &T::tint)
            .field("turn", &T::turn)
            .field("levels", &T::levels)
            .field("switches", &T::switches)
            .field("lines", &T::lines)
            .field("follow", &T::follow)
            .field("anchor", &T::anchor)
            .field("target", &T::target)
            .field("waypoints", &T::waypoints)
            .field("targets", &T::targets);
    }

    // Reads what the loader wired up, so a dangling reference would be touched.
    void update() override {
        // A reference may be left empty by the scene, so each is tested before it is followed.
        if (follow) count += static_cast<int>(follow->name().size());
        if (anchor) offset += anchor->position();
        if (target) count += target->hp;
        for (auto& waypoint : waypoints)
            if (waypoint) count += static_cast<int>(waypoint->transform().children().size());
    }
};

// The prefab files of one input live in a folder of this process (in memory where the
// system has a memory file system), written only when they change between inputs, and
// removed when the process ends.
class ContentFolder {
public:
    ContentFolder() {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                         : fs::temp_directory_path();
        // mkdtemp replaces the X's inside this string with a unique ending, so the string is the
        // real folder name only after the call.
        std::string pattern = (base / "skirmish-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ContentFolder() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, possibly while the other is still using
    // it.
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& contentRoot() {
    // Made on the first call and destroyed at normal process exit, which is when the folder is
    // removed.
    static const ContentFolder folder;
    return folder.path();
}

void writePrefabs(const std::vector<std::string_view>& prefabs) {
    // Mirrors the folder between calls: no value means no file, while an empty string means an
    // empty file. It must be updated with each change on disk, or a later input would load a stale
    // prefab.
    static std::optional<std::string> written[kMaxPrefabs];
    for (std::size_t i = 0; i < kMaxPrefabs; ++i) {
        std::optional<std::string> wanted;
        if (i < prefabs.size()) wanted = std::string(prefabs[i]);
        // If the last input had p0 and p1 and this one has the same p0 alone, p0 is left as it is
        // and p1 is removed.
        if (wanted == written[i]) continue;
        fs::path file = contentRoot() / ("p" + std::to_string(i) + ".json");
        if (wanted) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(wanted->data(), static_cast<std::streamsize>(wanted->size()));
        } else {
            std::error_code ec;
            fs::remove(file, ec);
        }
        written[i] = std::move(wanted);
    }
}

} // namespace

Status loadSceneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t cut = input.find('\0');
    std::string_view scene = input.substr(0, cut);
    std::vector<std::string_view> prefabs;
    // For "S\0A\0B" the first cut is 1 and the scene is "S". The next NUL is at 3, giving "A";
    // then none is found, the rest "B" is taken and the loop ends. A NUL at the very end gives an
    // empty prefab.
    while (cut != std::string_view::npos && prefabs.size() < kMaxPrefabs) {
        std::size_t next = input.find('\0', cut + 1);
        prefabs.push_back(input.substr(cut + 1, next == std::string_view::npos ? next : next - cut - 1));
        cut = next;
    }
    writePrefabs(prefabs);

    World world;
    // The types are registered before the load, so that a scene can name them.
    world.types().add<Target>("Target");
    world.types().add<Probe>("Probe");
    world.service<Content>().setRoot(contentRoot());
    Status status = loadSceneText(world, scene, "fuzz.json");
    if (status) {
        // The text of the dump is dropped; what counts is that the walk over the built tree runs.
        for (Entity* root : world.rootEntities()) (void)dumpEntityTree(world, *root);
        world.step(1.0f / 60.0f);
    }
    return status;
}

} // namespace sk::fuzz
