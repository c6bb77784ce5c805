#pragma once
// The mission controller of "Obstacle Course Test": switches on the chosen level, runs
// its countdown, counts the enemies left and ends the mission with the win or fail panel,
// paying the mission's cash into "Cash" either way.

#include <cstdint>
#include <string>
#include <vector>

#include "game/progress/statics.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/media/audio_clip.h"

namespace sk {
class AudioSource;
class Text;
}  // namespace sk

namespace game {

inline constexpr const char* kGameplayScene = "Obstacle Course Test";

class GameManager : public sk::Component {
public:
    std::vector<sk::Ref<sk::Entity>> Levels;
    std::vector<sk::Ref<sk::Entity>> paths;
    std::vector<sk::Ref<sk::Entity>> env;
    sk::Ref<sk::Entity> Player_FPS;
    sk::Ref<sk::Transform> Player;
    sk::Ref<sk::Transform> MainStartingPoint;
    sk::Ref<sk::Entity> Pause_Panel, Win_Panel, Failed_Panel;
    sk::Ref<sk::Text> text;
    sk::Ref<sk::Text> Enemy;
    sk::Ref<sk::Text> HeadShot, kill, Timer, Cash, Total;
    sk::Ref<sk::Text> kill1, HeadShot1, Timer1, Cash1, Total1;
    sk::Ref<sk::Text> tim;
    int levelnum = 0;
    sk::Ref<sk::AudioSource> LetsGo;
    sk::Ref<sk::AudioSource> Sound;
    sk::Ref<sk::AudioSource> Headsh;
    std::vector<int> KillCount;
    int m_seconds = 0;
    int m_startingMinutes = 0;
    float m_leftTime = 0;
    std::vector<int> min;
    std::vector<int> sec;
    std::vector<sk::ClipRef> SS;

    // Settings: the store pages the two cross-promotion buttons open.
    std::string BusLink = "https://example.com/store/bus-game";
    std::string TrollyLink = "https://example.com/store/trolly-game";

    inline static int enemiesleft = 0;
    inline static int HeadSho = 0;
    inline static bool isFail = false;
    inline static bool m_startTimer = false;

    void Win();
    void Failed();
    void Game_Function(const std::string& btn);
    sk::Routine LLTG();

    void onCreate() override;
    void start() override;
    void update() override;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("Levels", &T::Levels)
            .field("paths", &T::paths)
            .field("env", &T::env)
            .field("Player_FPS", &T::Player_FPS)
            .field("Player", &T::Player)
            .field("MainStartingPoint", &T::MainStartingPoint)
            .field("Pause_Panel", &T::Pause_Panel)
            .field("Win_Panel", &T::Win_Panel)
            .field("Failed_Panel", &T::Failed_Panel)
            .field("text", &T::text)
            .field("Enemy", &T::Enemy)
            .field("HeadShot", &T::HeadShot)
            .field("kill", &T::kill)
            .field("Timer", &T::Timer)
            .field("Cash", &T::Cash)
            .field("Total", &T::Total)
            .field("kill1", &T::kill1)
            .field("HeadShot1", &T::HeadShot1)
            .field("Timer1", &T::Timer1)
            .field("Cash1", &T::Cash1)
            .field("Total1", &T::Total1)
            .field("tim", &T::tim)
            .field("levelnum", &T::levelnum)
            .field("LetsGo", &T::LetsGo)
            .field("Sound", &T::Sound)
            .field("Headsh", &T::Headsh)
            .field("KillCount", &T::KillCount)
            .field("m_seconds", &T::m_seconds)
            .field("m_startingMinutes", &T::m_startingMinutes)
            .field("m_leftTime", &T::m_leftTime)
            .field("min", &T::min)
            .field("sec", &T::sec)
            .field("SS", &T::SS)
            .field("BusLink", &T::BusLink)
            .field("TrollyLink", &T::TrollyLink);
    }

    // The kills of the level being played: its KillCount entry less the enemies left, as
    // the end panels show them (0, and an error logged, when the list has no such entry).
    int killsOfLevel() const;

private:
    bool levelSwitchedOn = false;  // set-up found the chosen level's content
    bool failurePaid = false;      // stands in for an active Failed_Panel when the scene has none

    void setUpLevel();
    void reportMissingScenery();
    void stopForPanel(sk::Entity* panel);
    std::int64_t missionReward() const;
    void openLink(const std::string& url);
};

// The countdown's "0 0" pattern: two digit places with a space between them (4 reads
// "0 4", 45 reads "4 5"); a value past 99 puts its extra digits in front.
std::string formatTwoPlaces(int value);

// The mission's shared state in the one registry of statics.
inline const StaticsEntries kGameManagerStatics{
    {"GameManager.enemiesleft", GameManager::enemiesleft},
    {"GameManager.HeadSho", GameManager::HeadSho},
    {"GameManager.isFail", GameManager::isFail},
    {"GameManager.m_startTimer", GameManager::m_startTimer},
};

}  // namespace game
