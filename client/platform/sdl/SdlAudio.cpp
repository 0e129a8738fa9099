/*
 * Plays clips and music through SDL_mixer. The constructor sets open_ only once the device has
 * opened; the play and stop calls go to the base class first and then return early while open_ is
 * false. Clips load on first use and stay in chunks_ until destruction, whereas music_ holds one
 * track at a time.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include "platform/DebugLog.h"
#include "platform/Resources.h"

namespace engine::sdl {

SdlAudio::SdlAudio(const Resources& resources, DebugLog& log) : resources_(resources), log_(log) {
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log_.write(std::string("Audio unavailable: ") + SDL_GetError());
            return;
        }
        initedSubsystem_ = true;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log_.write(std::string("Audio unavailable: ") + Mix_GetError());
        return;
    }
    Mix_AllocateChannels(2);
    open_ = true;
}

SdlAudio::~SdlAudio() {
    if (open_) {
        // Playback stops before any data is freed, and the data goes before the mixer closes.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [path, c] : chunks_)
            if (c) Mix_FreeChunk(c);
        if (music_) Mix_FreeMusic(music_);
        Mix_CloseAudio();
    }
    // Independent of open_: the subsystem may have started even though the device then failed to
    // open.
    if (initedSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::chunk(const std::string& path) {
    if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    std::string file = resources_.soundFile(path);
    if (file.empty())
        log_.write("No sound " + path);
    else if (!(c = Mix_LoadWAV(file.c_str())))
        log_.write("Sound " + path + " did not load: " + Mix_GetError());
    // Failures are stored as well, so a missing clip is looked up and logged only once.
    chunks_[path] = c;
    return c;
}

void SdlAudio::playSound(const std::string& path) {
    Audio::playSound(path);
    if (!open_) return;
    if (Mix_Chunk* c = chunk(path)) Mix_PlayChannel(0, c, 0);
}

void SdlAudio::playMusic(const std::string& path, bool loop) {
    Audio::playMusic(path, loop);
    if (!open_) return;
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
    std::string file = resources_.soundFile(path);
    if (file.empty() || !(music_ = Mix_LoadMUS(file.c_str()))) {
        log_.write("No music " + path);
        return;
    }
    // Here 1 means one pass through the track, while the 0 given to Mix_PlayChannel means no
    // repeats.
    Mix_PlayMusic(music_, loop ? -1 : 1);
}

void SdlAudio::stopMusic() {
    Audio::stopMusic();
    if (open_) Mix_HaltMusic();
}

}  // namespace engine::sdl
