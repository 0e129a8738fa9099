/*
 * Holds the text being edited and mirrors it into at most one input field. Edits meet in
 * setText(), which filters the whole text again and pushes it to the field and its change
 * listeners. The field is held as a plain pointer, so forget() must run before it is destroyed.
 */
#include "platform/TextEntry.h"

#include <cctype>

#include "platform/GameObject.h"

namespace engine {

void TextEntry::open(const std::string& text, TextKind kind, GameObject* field) {
    target_ = field;
    kind_ = kind;
    status_ = Status::Visible;
    // filter() reads kind_ and target_, so both are set first.
    text_ = filter(text);
}

std::string TextEntry::filter(const std::string& text) const {
    std::string out;
    for (unsigned char ch : text) {
        if ((kind_ == TextKind::Phone || kind_ == TextKind::Number) && !std::isdigit(ch)) continue;
        if (ch == '\n' || ch == '\r') continue;
        out.push_back(char(ch));
    }
    if (target_ && target_->input() && target_->input()->characterLimit > 0) {
        // Cut at a character boundary of UTF-8 text.
        size_t limit = size_t(target_->input()->characterLimit), count = 0, i = 0;
        // The limit counts characters, not bytes: with limit 2, "é€x" (2 + 3 + 1 bytes) stops at i
        // = 5 and keeps "é€".
        for (; i < out.size(); ++i) {
            if ((static_cast<unsigned char>(out[i]) & 0xC0) != 0x80) {
                if (count == limit) break;
                ++count;
            }
        }
        out.resize(i);
    }
    return out;
}

void TextEntry::pushToField(bool endEdit) {
    if (!target_ || !target_->input()) return;
    auto& f = *target_->input();
    f.text = text_;
    // Copied, so a listener may change the field's listener lists during the loop.
    auto listeners = endEdit ? f.onEndEdit : f.onValueChanged;
    for (auto& l : listeners) l(text_);
}

void TextEntry::setText(const std::string& text) {
    if (status_ != Status::Visible) return;
    text_ = filter(text);
    pushToField(false);
}

void TextEntry::type(const std::string& characters) {
    setText(text_ + characters);
}

void TextEntry::backspace() {
    if (text_.empty()) return;
    // Steps back over continuation bytes to the lead byte: "aé" is 3 bytes, i goes from 2 to 1,
    // and "a" is left.
    size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    setText(text_.substr(0, i));
}

void TextEntry::done() {
    if (status_ != Status::Visible) return;
    status_ = Status::Done;
    pushToField(true);
    target_ = nullptr;
}

void TextEntry::cancel() {
    // The field keeps what was typed so far, and its end-of-edit listeners do not run.
    if (status_ != Status::Visible) return;
    status_ = Status::Canceled;
    target_ = nullptr;
}

void TextEntry::forget(const GameObject* obj) {
    if (target_ == obj) {
        target_ = nullptr;
        if (status_ == Status::Visible) status_ = Status::Canceled;
    }
}

}  // namespace engine
