/*
 * Turns JSON scene and template files into game objects, and can check the same files without
 * building anything. document() parses and caches a file; buildScene() and instantiate() pass its
 * object descriptions to buildObject(), which creates the object or starts from a template,
 * applies the fields, then recurses into the children and attaches controllers. check() walks the
 * same structure through checkObject() and gathers problems as text. Both paths share the cache,
 * so a file changed on disk after it was parsed is not read again.
 */
#include "platform/SceneLibrary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "platform/Behaviour.h"
#include "platform/ControllerRegistry.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Only checkObject() uses this list; building ignores unknown keys. A field added to
// applyDescription() must be added here too, or check() reports it as unknown. "comment" is
// accepted although nothing here reads it.
const std::set<std::string> kObjectKeys = {
    "name",      "tag",         "active",   "pos",      "size",   "scale", "rotation",
    "image",     "text",        "button",   "input",    "toggle", "list",  "particles",
    "highlight", "controllers", "children", "template", "comment"};

// A pair sets the two axes and a single number sets both, so [100, 50] gives {100, 50} and 2 gives
// {2, 2}. Any other shape, such as a list of three, yields the fallback, for which the callers
// pass the current value.
Vec2 vec(const json& j, Vec2 fallback) {
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number())
        return {j[0].get<float>(), j[1].get<float>()};
    if (j.is_number()) return {j.get<float>(), j.get<float>()};
    return fallback;
}

// The match is case-sensitive, and an unlisted word becomes Default without a report.
TextKind kindOf(const std::string& s) {
    if (s == "email") return TextKind::Email;
    if (s == "phone") return TextKind::Phone;
    if (s == "number") return TextKind::Number;
    if (s == "password") return TextKind::Password;
    return TextKind::Default;
}

TextAlign alignOf(const std::string& s) {
    if (s == "left") return TextAlign::Left;
    if (s == "right") return TextAlign::Right;
    return TextAlign::Center;
}

// The object named `name` nearest to `from`: inside its own branch first, then anywhere.
GameObject* nearest(GameObject* from, const std::string& name) {
    // Each step up searches the branch of one more ancestor. With two dialogs that each hold a
    // "Title", a button in the second finds its own before the search reaches the first.
    for (GameObject* a = from; a; a = a->parent()) {
        if (a->name() == name) return a;
        if (auto* d = a->findDescendant(name)) return d;
    }
    return from->engine().findAny(name);
}

}  // namespace

SceneLibrary::SceneLibrary(Engine& engine, std::string scenesRoot)
    : engine_(engine), root_(std::move(scenesRoot)) {}

bool SceneLibrary::hasScene(const std::string& name) const {
    // Tells only that the file exists; document() can still throw on its contents.
    return fs::exists(root_ + "/" + name + ".json");
}

std::vector<std::string> SceneLibrary::readBuildOrder(const std::string& scenesRoot) {
    std::vector<std::string> order;
    std::ifstream in(fs::path(scenesRoot) / "build-order.txt");
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find() gives npos and the whole line stays. A tab followed by "Menu #
        // first" is cut before the '#', then trimmed to "Menu"; a line that is only a comment ends
        // up empty and is skipped. '\r' is trimmed for files with Windows line endings.
        line = line.substr(0, line.find('#'));
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        const auto last = line.find_last_not_of(" \t\r");
        order.push_back(line.substr(first, last - first + 1));
    }
    return order;
}

const std::vector<std::string>& SceneLibrary::buildOrder() const {
    // The optional tells "not read yet" from "read and empty", so a folder without the file is
    // looked up only once.
    if (!buildOrder_) buildOrder_ = readBuildOrder(root_);
    return *buildOrder_;
}

int SceneLibrary::buildIndex(const std::string& scene) const {
    const auto& order = buildOrder();
    auto it = std::find(order.begin(), order.end(), scene);
    return it == order.end() ? -1 : int(it - order.begin());
}

std::shared_ptr<const json> SceneLibrary::document(const std::string& path) const {
    // Only successful parses are stored, so a missing or malformed file is tried again on the next
    // call.
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    // The path is joined onto the scenes folder, so two dots in a row are refused wherever they
    // stand, even in a name like "a..b".
    if (path.empty() || path.find("..") != std::string::npos)
        throw std::runtime_error("bad scene path: " + path);
    std::string file = root_ + "/" + path + ".json";
    std::ifstream in(file);
    if (!in) throw std::runtime_error("no such scene file: " + file);
    json doc;
    try {
        doc = json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
    auto shared = std::make_shared<const json>(std::move(doc));
    cache_[path] = shared;
    return shared;
}

void SceneLibrary::buildScene(const std::string& name) {
    auto doc = document(name);
    const json& canvas = doc->value("canvas", json::object());
    // Each missing canvas key falls back on its own: a canvas with only a width of 1080 becomes
    // 1080 by 1280 in the default color.
    engine_.setCanvas({canvas.value("width", 720.0f), canvas.value("height", 1280.0f)},
                      Color::parse(canvas.value("color", std::string("#182038"))));
    for (const auto& desc : doc->value("objects", json::array())) buildObject(desc, nullptr);
}

GameObject* SceneLibrary::instantiate(const std::string& templatePath, GameObject* parent) {
    auto doc = document(templatePath);
    // A template file either wraps its description in "object" or is the description itself.
    const json& desc = doc->contains("object") ? (*doc)["object"] : *doc;
    return buildObject(desc, parent);
}

GameObject* SceneLibrary::buildObject(const json& desc, GameObject* parent) {
    GameObject* obj;
    if (desc.contains("template")) {
        // The template is built whole first, with its own children and controllers. The
        // description that uses it then overrides the fields it names and adds its children and
        // controllers after those.
        obj = instantiate(desc["template"].get<std::string>(), parent);
    } else {
        obj = engine_.createObject(desc.value("name", std::string("Object")), parent);
    }
    applyDescription(*obj, desc);
    for (const auto& child : desc.value("children", json::array())) buildObject(child, obj);
    // Controllers come last, so by the time one is attached the object's fields are applied and
    // its children are built with their own controllers. An unknown type is logged and skipped,
    // and the rest of the object is still built.
    for (const auto& c : desc.value("controllers", json::array())) {
        std::string type = c.value("type", std::string());
        auto controller = ControllerRegistry::global().create(type);
        if (!controller) {
            engine_.log().write("Unknown controller " + type + " on " + obj->name());
            continue;
        }
        // The binding is a copy because c belongs to a temporary list that ends with this loop.
        controller->setBinding(std::make_shared<const json>(c));
        obj->addController(std::move(controller));
    }
    return obj;
}

// Fields the description leaves out are not touched, which lets a template's values show through.
// Inside a component, a missing key likewise keeps the value already there.
void SceneLibrary::applyDescription(GameObject& obj, const json& desc) {
    if (desc.contains("name")) obj.setName(desc["name"].get<std::string>());
    if (desc.contains("tag")) obj.setTag(desc["tag"].get<std::string>());
    if (desc.contains("active")) obj.setActive(desc["active"].get<bool>());
    auto& t = obj.transform;
    if (desc.contains("pos")) t.position = vec(desc["pos"], t.position);
    if (desc.contains("size")) t.size = vec(desc["size"], t.size);
    if (desc.contains("scale")) t.scale = vec(desc["scale"], t.scale);
    if (desc.contains("rotation")) t.rotation = desc["rotation"].get<float>();
    if (desc.contains("image")) {
        const json& j = desc["image"];
        auto& im = obj.addImage();
        im.sprite = j.value("sprite", im.sprite);
        if (j.contains("color")) im.color = Color::parse(j["color"].get<std::string>());
        im.fillAmount = j.value("fill", im.fillAmount);
        im.raycast = j.value("raycast", im.raycast);
        im.rounded = j.value("rounded", im.rounded);
    }
    if (desc.contains("text")) {
        const json& j = desc["text"];
        auto& tx = obj.addText();
        tx.value = j.value("value", tx.value);
        tx.fontSize = j.value("size", tx.fontSize);
        if (j.contains("color")) tx.color = Color::parse(j["color"].get<std::string>());
        if (j.contains("align")) tx.align = alignOf(j["align"].get<std::string>());
        tx.bold = j.value("bold", tx.bold);
        tx.fit = j.value("fit", tx.fit);
    }
    if (desc.contains("button")) {
        const json& j = desc["button"];
        auto& b = obj.addButton();
        b.interactable = j.value("interactable", b.interactable);
        // Names are looked up at each click rather than here, so the target may be built after
        // this button.
        for (const auto& target : j.value("onClick", json::array())) {
            std::string objectName = target.value("object", std::string());
            std::string call = target.value("call", std::string());
            GameObject* self = &obj;
            b.addListener([self, objectName, call] {
                GameObject* holder = nearest(self, objectName);
                // Controllers are asked in order and the first whose call() returns true ends the
                // click. If none does, or no object has the name, the log gets a line.
                if (holder)
                    for (auto& c : holder->controllers())
                        if (c->call(call)) return;
                self->engine().log().write("No operation " + call + " on " + objectName);
            });
        }
    }
    if (desc.contains("input")) {
        const json& j = desc["input"];
        auto& f = obj.addInput();
        f.text = j.value("text", f.text);
        f.placeholder = j.value("placeholder", f.placeholder);
        if (j.contains("kind")) f.kind = kindOf(j["kind"].get<std::string>());
        f.characterLimit = j.value("limit", f.characterLimit);
        f.interactable = j.value("interactable", f.interactable);
    }
    // Unlike the other components, a toggle without "on" is set to off instead of keeping its
    // value.
    if (desc.contains("toggle")) obj.addToggle().isOn = desc["toggle"].value("on", false);
    if (desc.contains("list")) {
        auto& l = obj.addList();
        l.spacing = desc["list"].value("spacing", l.spacing);
        l.padding = desc["list"].value("padding", l.padding);
    }
    // Presence alone counts for these two: even "particles": false adds the component.
    if (desc.contains("particles")) obj.addParticles();
    if (desc.contains("highlight")) obj.addHighlight();
}

std::vector<std::string> SceneLibrary::check(const std::string& path, bool checkControllers) const {
    std::vector<std::string> problems;
    std::shared_ptr<const json> doc;
    // A file that cannot be loaded becomes its single problem, which also covers a template named
    // by an object but missing on disk.
    try {
        doc = document(path);
    } catch (const std::exception& e) {
        problems.push_back(e.what());
        return problems;
    }
    if (!doc->is_object()) {
        problems.push_back(path + ": not a JSON object");
        return problems;
    }
    if (doc->contains("objects")) {
        if (!(*doc)["objects"].is_array())
            problems.push_back(path + ": \"objects\" is not a list");
        else
            for (const auto& o : (*doc)["objects"])
                checkObject(o, path, checkControllers, problems, 0);
    } else {
        // Without "objects" the file is read as a template, by the same rule as in instantiate().
        const json& o = doc->contains("object") ? (*doc)["object"] : *doc;
        checkObject(o, path, checkControllers, problems, 0);
    }
    return problems;
}

void SceneLibrary::checkObject(const json& desc, const std::string& where, bool checkControllers,
                               std::vector<std::string>& problems, int depth) const {
    // Objects at the top of a file have depth 0, so level 40 is still checked, while level 41 is
    // reported and not entered.
    if (depth > 40) {
        problems.push_back(where + ": objects nested too deep (a template including itself?)");
        return;
    }
    if (!desc.is_object()) {
        problems.push_back(where + ": an object description is not a JSON object");
        return;
    }
    std::string at = where + ": " + desc.value("name", std::string("(unnamed)"));
    for (auto& [key, value] : desc.items())
        if (!kObjectKeys.count(key)) problems.push_back(at + ": unknown field \"" + key + "\"");
    // A value of the wrong type ends the checks of this object only. Children catch their own
    // errors, so their siblings are still checked.
    try {
        if (desc.contains("image")) {
            std::string sprite = desc["image"].value("sprite", std::string());
            // An empty or absent sprite is allowed.
            if (!sprite.empty() && !engine_.resources().hasSprite(sprite))
                problems.push_back(at + ": no asset for sprite \"" + sprite + "\"");
        }
        if (desc.contains("template")) {
            std::string t = desc["template"].get<std::string>();
            // The prefix shows the way into the template, as in: Shop: Panel -> PopUp: Box:
            // unknown field "colour".
            for (auto& p : check(t, checkControllers)) problems.push_back(at + " -> " + p);
        }
        if (desc.contains("button"))
            for (const auto& target : desc["button"].value("onClick", json::array()))
                if (!target.contains("object") || !target.contains("call"))
                    problems.push_back(at + ": onClick entry needs \"object\" and \"call\"");
        for (const auto& c : desc.value("controllers", json::array())) {
            std::string type = c.value("type", std::string());
            // A missing type is reported even when checkControllers is false; only the registry
            // lookup depends on the flag.
            if (type.empty())
                problems.push_back(at + ": controller without \"type\"");
            else if (checkControllers && !ControllerRegistry::global().has(type))
                problems.push_back(at + ": unknown controller \"" + type + "\"");
        }
        for (const auto& child : desc.value("children", json::array()))
            checkObject(child, where, checkControllers, problems, depth + 1);
    } catch (const json::exception& e) {
        problems.push_back(at + ": " + e.what());
    }
}

}  // namespace engine
