// The components a screen object can carry: text label, image, button, input field,
// toggle, vertical list, particle effect and highlight animation. They are plain data
// that controllers change and the renderer draws.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

// A text label.
struct Text {
    std::string value;
    float fontSize = 28;
    Color color{255, 255, 255, 255};
    TextAlign align = TextAlign::Center;
    bool bold = false;
    // One line that never leaves its box: drawn smaller when it is too wide (down to
    // kFitSmallest of its size), and cut short with "…" when even that is too wide. For
    // texts of any length from outside, such as player names.
    bool fit = false;
    static constexpr float kFitSmallest = 0.75f;
};

// A picture by sprite path, tinted by colour; a plain colour block when no sprite is set.
struct Image {
    std::string sprite;
    Color color{255, 255, 255, 255};
    float fillAmount = 1.0f;  // 0..1, drawn as a bar filling from the left (turn clocks)
    bool raycast = true;      // blocks taps on what lies below it
    bool rounded = false;     // drawn with round corners when no sprite is set
};

// Something that can be tapped. Listeners run in the order they were added.
struct Button {
    bool interactable = true;
    std::vector<std::function<void()>> onClick;
    void addListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
    void removeAllListeners() { onClick.clear(); }
};

// The kind of text a field takes; it picks the touch keyboard and filters what is typed.
enum class TextKind { Default, Email, Phone, Number, Password };

// A text field edited through the text-entry service.
struct InputField {
    std::string text;
    std::string placeholder;
    TextKind kind = TextKind::Default;
    int characterLimit = 0;  // 0: no limit
    bool interactable = true;
    std::vector<std::function<void(const std::string&)>> onValueChanged;
    std::vector<std::function<void(const std::string&)>> onEndEdit;
};

// An on/off switch; tapping flips it.
struct Toggle {
    bool isOn = false;
    bool interactable = true;
    std::vector<std::function<void(bool)>> onValueChanged;
};

// Lays out the active children top to bottom (a scrolling list's content).
struct ListLayout {
    float spacing = 8;
    float padding = 8;
    float scroll = 0;  // how far the content is scrolled up, in canvas units
};

// A particle effect; the renderer shows a burst while it plays.
struct ParticleEffect {
    bool playing = false;
    double startedAt = 0;
    void play(double now) {
        playing = true;
        startedAt = now;
    }
    void stop() { playing = false; }
};

// A pulsing highlight around an object (the goti that may move, the seat whose turn it is).
struct Highlight {
    bool playing = false;
};

}  // namespace engine
