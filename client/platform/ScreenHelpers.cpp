#include "platform/ScreenHelpers.h"

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/HttpClient.h"

namespace screen {

void setShown(engine::GameObject* obj, bool shown) {
    if (obj) obj->setActive(shown);
}

bool isShown(const engine::GameObject* obj) {
    return obj && obj->activeInHierarchy();
}

bool callOperation(engine::GameObject* obj, const std::string& operation) {
    if (!obj) return false;
    for (auto& c : obj->controllers())
        if (c->call(operation)) return true;
    return false;
}

void turn(engine::GameObject* obj, float degrees) {
    if (!obj) return;
    float r = obj->transform.rotation + degrees;
    while (r >= 360) r -= 360;
    obj->transform.rotation = r;
}

void setText(engine::GameObject* obj, const std::string& text) {
    if (!obj) return;
    // A field may carry a text style too; what it holds is the field's text.
    if (obj->input())
        obj->input()->text = text;
    else if (obj->text())
        obj->text()->value = text;
}

std::string textOf(const engine::GameObject* obj) {
    if (!obj) return "";
    if (obj->input()) return obj->input()->text;
    if (obj->text()) return obj->text()->value;
    return "";
}

bool openWebAddress(engine::Engine& engine, const std::string& url) {
    // The same rule as the API channel's: https anywhere, plain http to this machine only.
    if (!engine::HttpClient::checkAddress(url).empty()) {
        engine.log().write("Link refused: not an https address");
        return false;
    }
    engine.device().openURL(url);
    return true;
}

std::size_t characterCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace screen
