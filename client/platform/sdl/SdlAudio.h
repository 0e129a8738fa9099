// Sound through SDL_mixer. All sounds share one channel, so a new clip cuts off the one
// playing; music has its own. When no audio device opens, it stays silent and says so
// once in the log; what played is still recorded.
#pragma once

#include <SDL_mixer.h>

#include <string>
#include <unordered_map>

#include "platform/Audio.h"

namespace engine {
class Resources;
class DebugLog;
}  // namespace engine

namespace engine::sdl {

class SdlAudio : public Audio {
  public:
    SdlAudio(const Resources& resources, DebugLog& log);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool open() const { return open_; }
    void playSound(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;

  private:
    Mix_Chunk* chunk(const std::string& path);

    const Resources& resources_;
    DebugLog& log_;
    bool open_ = false;
    bool initedSubsystem_ = false;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // nullptr: no such sound
    Mix_Music* music_ = nullptr;
};

}  // namespace engine::sdl
