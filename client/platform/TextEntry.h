// The text-entry service that stands for the phone's touch keyboard. A screen (or a
// tapped input field) opens it with a text and a kind; typing changes its text; done or
// cancel closes it. While an input field is the target, the field follows the text.
#pragma once

#include <string>

#include "platform/Components.h"

namespace engine {

class GameObject;

class TextEntry {
  public:
    enum class Status { Hidden, Visible, Done, Canceled };

    void open(const std::string& text, TextKind kind, GameObject* field = nullptr);
    bool visible() const { return status_ == Status::Visible; }
    Status status() const { return status_; }
    const std::string& text() const { return text_; }
    TextKind kind() const { return kind_; }
    GameObject* target() const { return target_; }

    // Typing: replaces the whole text, or adds / removes characters; the target field's
    // kind and character limit apply.
    void setText(const std::string& text);
    void type(const std::string& characters);
    void backspace();
    // Closes the keyboard; done reports the field's end of editing.
    void done();
    void cancel();
    // Forgets a field that is going away.
    void forget(const GameObject* obj);

  private:
    std::string filter(const std::string& text) const;
    void pushToField(bool endEdit);

    Status status_ = Status::Hidden;
    std::string text_;
    TextKind kind_ = TextKind::Default;
    GameObject* target_ = nullptr;
};

}  // namespace engine
