// Sound by resource path. The default keeps a record of what played (headless runs and
// tests); the desktop app swaps in the SDL_mixer player.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Audio {
  public:
    virtual ~Audio() = default;
    virtual void playSound(const std::string& path) { played_.push_back(path); }
    virtual void playMusic(const std::string& path, bool loop) {
        music_ = path;
        (void)loop;
    }
    virtual void stopMusic() { music_.clear(); }
    const std::vector<std::string>& played() const { return played_; }
    const std::string& music() const { return music_; }

  private:
    std::vector<std::string> played_;
    std::string music_;
};

}  // namespace engine
