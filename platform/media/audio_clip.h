#pragma once
// Audio clips are assets: the world's AudioLibrary holds them by name, and scenes name
// the clip they want. A ClipRef is a shared handle, so a clip handed out stays valid even
// if the library is rebuilt.
//
// Clip data file:  { "clips": [ { "name": "lets_go", "file": "audio/lets_go.ogg",
//                                 "group": "effects" }, ... ] }
// Each file (Ogg Vorbis or WAV, relative to the clip data file) gives the clip its length;
// only its header is read here. "group" is "music" or "effects" (the default): the two
// volumes of the Settings panel. In scene fields a clip is written as its name, or null.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/reflect.h"
#include "platform/core/status.h"
#include "platform/core/world.h"

namespace sk {

enum class AudioGroup { Effects, Music };

struct AudioClip {
    std::string name;
    float length = 0;  // seconds at pitch 1
    AudioGroup group = AudioGroup::Effects;
    std::filesystem::path file;  // empty for a clip made in code: it lasts, but is not heard
    int channels = 0;
    int sampleRate = 0;
};

using ClipRef = std::shared_ptr<const AudioClip>;

class AudioLibrary final : public WorldService {
public:
    explicit AudioLibrary(World& world) : world_(world) {}
    AudioLibrary(const AudioLibrary&) = delete;  // its index points into its own table
    AudioLibrary& operator=(const AudioLibrary&) = delete;

    // A clip without a file. A second clip under a name already taken is refused: two
    // assets must not share it.
    Result<ClipRef> add(std::string name, float length, AudioGroup group = AudioGroup::Effects);
    ClipRef find(std::string_view name) const;  // empty when unknown
    std::size_t size() const { return clips_.size(); }
    const std::map<std::string, ClipRef, std::less<>>& clips() const { return clips_; }

    // Registers every clip of a clip data document, its files under `base`; nothing is
    // added when any entry or file is bad. `source` names the document in messages.
    Status load(const Json& doc, const std::filesystem::path& base, std::string_view source = "clip data");
    Status loadFile(const std::filesystem::path& file);

private:
    World& world_;
    std::map<std::string, ClipRef, std::less<>> clips_;
    std::unordered_map<std::string_view, const ClipRef*> lookup_;  // views of clips_'s keys: every clip a load names
};

template <>
struct FieldCodec<ClipRef> {
    static Status read(const Json& j, ClipRef& v, FieldReadContext& ctx);
    static Json write(const ClipRef& v);
    static std::string typeName() { return "audio clip"; }
};

} // namespace sk
