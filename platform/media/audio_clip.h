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
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// A list of clips to pick from (a soldier's taunts, its footsteps). Read from a scene or a
// prefab, equal lists are one list that every component naming them shares, so a crowd of
// one prefab holds its lists once; set in code, a list is its own. Changed only whole.
class ClipList {
public:
    ClipList() = default;
    ClipList(std::initializer_list<ClipRef> clips) : ClipList(std::vector<ClipRef>(clips)) {}
    explicit ClipList(std::vector<ClipRef> clips);
    explicit ClipList(std::shared_ptr<const std::vector<ClipRef>> shared) : clips_(std::move(shared)) {}

    bool empty() const { return size() == 0; }
    std::size_t size() const { return clips_ ? clips_->size() : 0; }
    const ClipRef& operator[](std::size_t i) const { return (*clips_)[i]; }
    const ClipRef* begin() const { return clips_ ? clips_->data() : nullptr; }
    const ClipRef* end() const { return begin() + size(); }
    void clear() { clips_.reset(); }
    // the same list, not merely equal clips
    bool sharesWith(const ClipList& other) const { return clips_ && clips_ == other.clips_; }

private:
    std::shared_ptr<const std::vector<ClipRef>> clips_;
};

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
    // The one list of these clips, in this order, that every reader of the same names shares.
    ClipList sharedList(std::vector<ClipRef> clips);

    // Registers every clip of a clip data document, its files under `base`; nothing is
    // added when any entry or file is bad. `source` names the document in messages.
    Status load(const Json& doc, const std::filesystem::path& base, std::string_view source = "clip data");
    Status loadFile(const std::filesystem::path& file);

private:
    World& world_;
    std::map<std::string, ClipRef, std::less<>> clips_;
    std::unordered_map<std::string_view, const ClipRef*> lookup_;  // views of clips_'s keys: every clip a load names
    // by the clips they hold; a prefab's few lists, made as its first instance is read
    std::map<std::vector<const AudioClip*>, std::shared_ptr<const std::vector<ClipRef>>> lists_;
};

template <>
struct FieldCodec<ClipRef> {
    static Status read(const Json& j, ClipRef& v, FieldReadContext& ctx);
    static Json write(const ClipRef& v);
    static std::string typeName() { return "audio clip"; }
};

// Written as a list of clip names, as a plain list of clips is.
template <>
struct FieldCodec<ClipList> {
    static Status read(const Json& j, ClipList& v, FieldReadContext& ctx);
    static Json write(const ClipList& v);
    static std::string typeName() { return "list<" + FieldCodec<ClipRef>::typeName() + ">"; }
};

} // namespace sk
