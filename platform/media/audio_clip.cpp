#include "platform/media/audio_clip.h"

#include <cmath>
#include <fstream>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

namespace sk {

Result<ClipRef> AudioLibrary::add(std::string name, float length) {
    if (name.empty()) return Status::error("an audio clip needs a name");
    if (!std::isfinite(length) || length < 0)
        return Status::error("audio clip '" + name + "': length must be a number of seconds, 0 or more");
    if (clips_.contains(name)) return Status::error("audio clip '" + name + "' is already registered");
    auto clip = std::make_shared<const AudioClip>(AudioClip{name, length});
    clips_.emplace(std::move(name), clip);
    return ClipRef(clip);
}

ClipRef AudioLibrary::find(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

Status AudioLibrary::load(const Json& doc, std::string_view source) {
    const std::string where(source);
    if (!doc.is_object() || !doc.contains("clips") || !doc["clips"].is_array())
        return Status::error(where + ": expected an object with a \"clips\" array");

    // Check the whole document before adding anything, so a bad entry leaves no half.
    std::vector<AudioClip> parsed;
    std::set<std::string, std::less<>> seen;
    const Json& list = doc["clips"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        const std::string at = where + ": clips[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string())
            return Status::error(at + ": needs a string \"name\"");
        const std::string name = e["name"].get<std::string>();
        if (!e.contains("length") || !e["length"].is_number())
            return Status::error(at + " ('" + name + "'): needs a numeric \"length\" in seconds");
        const float length = e["length"].get<float>();
        if (!std::isfinite(length) || length < 0 || name.empty())
            return Status::error(at + " ('" + name + "'): needs a name and a length of 0 or more");
        if (clips_.contains(name) || !seen.insert(name).second)
            return Status::error(at + ": audio clip '" + name + "' is already registered");
        parsed.push_back({name, length});
    }
    for (AudioClip& c : parsed) {
        std::string name = c.name;
        clips_.emplace(std::move(name), std::make_shared<const AudioClip>(std::move(c)));
    }
    return {};
}

Status AudioLibrary::loadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return Status::error(file.string() + ": cannot be read");
    Json doc = Json::parse(in, nullptr, false);
    if (doc.is_discarded()) return Status::error(file.string() + ": not valid JSON");
    return load(doc, file.string());
}

Status FieldCodec<ClipRef>::read(const Json& j, ClipRef& v, FieldReadContext& ctx) {
    if (j.is_null()) {
        v.reset();
        return {};
    }
    if (!j.is_string()) return Status::error("an audio clip is written as its name or null");
    ClipRef clip = ctx.world().service<AudioLibrary>().find(j.get<std::string>());
    if (!clip) return Status::error("unknown audio clip '" + j.get<std::string>() + "'");
    v = std::move(clip);
    return {};
}

Json FieldCodec<ClipRef>::write(const ClipRef& v) { return v ? Json(v->name) : Json(nullptr); }

} // namespace sk
