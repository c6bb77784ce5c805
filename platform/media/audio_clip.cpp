/*
 * Registers audio clips under unique names and turns clip names in scene data into shared handles
 * and back. loadFile parses the JSON and hands it to load, which takes each clip's length from its
 * audio file, while add makes a clip from a name and a length alone. Both put the handle in clips_
 * and a matching entry in lookup_, which find reads, so the two tables must change together. The
 * ClipRef codec resolves names through find, so a clip has to be registered before scene data that
 * names it is read.
 */
#include "platform/media/audio_clip.h"

#include <cmath>
#include <fstream>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/scene_file.h"
#include "platform/media/clip_file.h"

namespace sk {

Result<ClipRef> AudioLibrary::add(std::string name, float length, AudioGroup group) {
    if (name.empty()) return Status::error("an audio clip needs a name");
    // isfinite is needed beside the sign test: NaN < 0 is false, so a NaN length would otherwise
    // get in.
    if (!std::isfinite(length) || length < 0)
        return Status::error("audio clip '" + name + "': length must be a number of seconds, 0 or more");
    if (clips_.contains(name)) return Status::error("audio clip '" + name + "' is already registered");
    AudioClip clip;
    clip.name = name;
    clip.length = length;
    clip.group = group;
    auto ref = std::make_shared<const AudioClip>(std::move(clip));
    auto placed = clips_.emplace(std::move(name), ref).first;
    // The view and the pointer refer to the key and value inside the map node, not to the
    // moved-from name or the local ref. std::map nodes stay put when others are inserted, so both
    // hold until the entry is erased.
    lookup_.emplace(placed->first, &placed->second);
    return ClipRef(ref);
}

ClipRef AudioLibrary::find(std::string_view name) const {
    auto it = lookup_.find(name);
    return it == lookup_.end() ? nullptr : *it->second;
}

Status AudioLibrary::load(const Json& doc, const std::filesystem::path& base, std::string_view source) {
    const std::string where(source);
    if (!doc.is_object() || !doc.contains("clips") || !doc["clips"].is_array())
        return Status::error(where + ": expected an object with a \"clips\" array");

    // Check the whole document and every file before adding anything, so a bad entry
    // leaves no half.
    std::vector<AudioClip> parsed;
    // Catches a name used twice within this document, which clips_ cannot show because it is not
    // touched until the last loop.
    std::set<std::string, std::less<>> seen;
    const Json& list = doc["clips"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        const std::string at = where + ": clips[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty())
            return Status::error(at + ": needs a string \"name\"");
        AudioClip clip;
        clip.name = e["name"].get<std::string>();
        const std::string named = at + " ('" + clip.name + "')";
        // Refusing unknown keys turns a misspelt "group" into an error; otherwise the clip would
        // quietly stay in effects.
        for (const auto& [key, _] : e.items())
            if (key != "name" && key != "file" && key != "group")
                return Status::error(named + ": unknown key \"" + key + "\" (a clip has a name, a file and a group)");
        if (!e.contains("file") || !e["file"].is_string() || e["file"].get<std::string>().empty())
            return Status::error(named + ": needs a \"file\", the clip's audio file");
        if (e.contains("group")) {
            const Json& g = e["group"];
            if (g == "music") clip.group = AudioGroup::Music;
            else if (g != "effects") return Status::error(named + ": \"group\" is \"music\" or \"effects\"");
        }
        if (clips_.contains(clip.name) || !seen.insert(clip.name).second)
            return Status::error(at + ": audio clip '" + clip.name + "' is already registered");
        clip.file = base / e["file"].get<std::string>();
        // a clip's header is read once for every world of the program that shares its content
        auto info = world_.service<Content>().cache().fromFile<ClipFileInfo>(
            clip.file, [](const std::filesystem::path& f) { return readClipInfo(f); });
        if (!info) return Status::error(named + ": " + info.error());
        clip.length = static_cast<float>((*info)->seconds());
        clip.channels = (*info)->channels;
        clip.sampleRate = (*info)->sampleRate;
        parsed.push_back(std::move(clip));
    }
    for (AudioClip& c : parsed) {
        // The key is copied out first, because c, name included, is moved into the shared clip.
        std::string name = c.name;
        auto placed = clips_.emplace(std::move(name), std::make_shared<const AudioClip>(std::move(c))).first;
        lookup_.emplace(placed->first, &placed->second);
    }
    return {};
}

Status AudioLibrary::loadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return Status::error(file.string() + ": cannot be read");
    // The false turns parser exceptions off, so bad text comes back as a discarded value.
    Json doc = Json::parse(in, nullptr, false);
    if (doc.is_discarded()) return Status::error(file.string() + ": not valid JSON");
    return load(doc, file.parent_path(), file.string());
}

Status FieldCodec<ClipRef>::read(const Json& j, ClipRef& v, FieldReadContext& ctx) {
    if (j.is_null()) {
        v.reset();
        return {};
    }
    if (!j.is_string()) return Status::error("an audio clip is written as its name or null");
    const std::string& name = j.get_ref<const std::string&>();
    ClipRef clip = ctx.world().service<AudioLibrary>().find(name);
    if (!clip) return Status::error("unknown audio clip '" + name + "'");
    // Assigned only after the lookup succeeds, so a failed read leaves the field as it was.
    v = std::move(clip);
    return {};
}

Json FieldCodec<ClipRef>::write(const ClipRef& v) { return v ? Json(v->name) : Json(nullptr); }

ClipList::ClipList(std::vector<ClipRef> clips)
    : clips_(clips.empty() ? nullptr : std::make_shared<const std::vector<ClipRef>>(std::move(clips))) {}

ClipList AudioLibrary::sharedList(std::vector<ClipRef> clips) {
    if (clips.empty()) return {};
    // The key is the clips' addresses in order, so [a, b] and [b, a] are two lists. An address
    // cannot pass to another clip while its key exists, because the list stored under it holds
    // handles to the same clips.
    std::vector<const AudioClip*> key;
    key.reserve(clips.size());
    for (const ClipRef& c : clips) key.push_back(c.get());
    // A new key gets a null slot, filled once here; later calls with the same clips drop their own
    // vector and share this one.
    auto& list = lists_[std::move(key)];
    if (!list) list = std::make_shared<const std::vector<ClipRef>>(std::move(clips));
    return ClipList(list);
}

Status FieldCodec<ClipList>::read(const Json& j, ClipList& v, FieldReadContext& ctx) {
    std::vector<ClipRef> clips;
    if (Status s = FieldCodec<std::vector<ClipRef>>::read(j, clips, ctx); !s) return s;
    v = ctx.world().service<AudioLibrary>().sharedList(std::move(clips));
    return {};
}

Json FieldCodec<ClipList>::write(const ClipList& v) {
    Json out = Json::array();
    for (const ClipRef& c : v) out.push_back(FieldCodec<ClipRef>::write(c));
    return out;
}

} // namespace sk
