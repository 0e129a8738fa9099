// Screen objects: the nodes of the scene graph. Each has a name, a tag, an active flag,
// a transform, optional components and any number of controllers (Behaviour).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Components.h"
#include "platform/Math.h"

namespace engine {

class Behaviour;
class Engine;

// Position, scale and rotation relative to the parent's centre, and the object's size.
struct Transform {
    Vec2 position;        // local, relative to the parent's centre
    Vec2 scale{1, 1};     // local
    float rotation = 0;   // degrees, clockwise on screen
    Vec2 size{100, 100};  // unscaled width and height
};

// One object of a screen.
class GameObject {
  public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Engine& engine() const { return engine_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    // Own flag, and the effective one (own flag of this object and every parent).
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    // Shows or hides the object; controllers below it get OnEnable/OnDisable.
    void setActive(bool active);

    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // A direct child by name (shown or hidden), or nullptr.
    GameObject* child(const std::string& name) const;
    // The first object by name anywhere below this one (shown or hidden), or nullptr.
    GameObject* findDescendant(const std::string& name) const;
    // Moves this object under another parent (nullptr: the scene root), keeping its local
    // transform.
    void setParent(GameObject* parent);
    // Position among its siblings (later siblings draw on top).
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();

    Transform transform;
    Vec2 worldPosition() const;
    Vec2 worldScale() const;
    void setWorldPosition(Vec2 p);
    Rect worldRect() const;

    // Components; absent until added.
    Text* text() const { return text_.get(); }
    Image* image() const { return image_.get(); }
    Button* button() const { return button_.get(); }
    InputField* input() const { return input_.get(); }
    Toggle* toggle() const { return toggle_.get(); }
    ListLayout* list() const { return list_.get(); }
    ParticleEffect* particles() const { return particles_.get(); }
    Highlight* highlight() const { return highlight_.get(); }
    Text& addText();
    Image& addImage();
    Button& addButton();
    InputField& addInput();
    Toggle& addToggle();
    ListLayout& addList();
    ParticleEffect& addParticles();
    Highlight& addHighlight();

    // Controllers attached to this object.
    template <class T>
    T* controller() const {
        for (auto& c : controllers_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // The first controller of T on this object or anywhere below it.
    template <class T>
    T* controllerInChildren() const {
        if (auto* t = controller<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->controllerInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Behaviour>>& controllers() const { return controllers_; }
    // Attaches a controller; it gets Awake (and OnEnable) at once when the object is shown
    // and the engine is running, otherwise when it is first shown.
    Behaviour& addController(std::unique_ptr<Behaviour> controller);
    template <class T, class... A>
    T& addController(A&&... args) {
        return static_cast<T&>(addController(std::make_unique<T>(std::forward<A>(args)...)));
    }

    // Removes the object (and everything below it) at the end of the frame.
    void destroy();
    bool destroyPending() const { return destroyPending_; }
    bool longLived() const;

    // Engine internals.
    void runAwakeAndEnable();
    void propagateEnable(bool enable);
    std::unique_ptr<GameObject> detachChild(GameObject* child);
    void adoptChild(std::unique_ptr<GameObject> child, int index = -1);
    void markDestroyPending();
    void callDestroy();

  private:
    Engine& engine_;
    std::string name_;
    std::string tag_;
    bool active_ = true;
    bool destroyPending_ = false;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Behaviour>> controllers_;
    std::unique_ptr<Text> text_;
    std::unique_ptr<Image> image_;
    std::unique_ptr<Button> button_;
    std::unique_ptr<InputField> input_;
    std::unique_ptr<Toggle> toggle_;
    std::unique_ptr<ListLayout> list_;
    std::unique_ptr<ParticleEffect> particles_;
    std::unique_ptr<Highlight> highlight_;

    friend class Engine;
};

}  // namespace engine
