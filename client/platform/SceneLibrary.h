// Scenes and templates as data: assets/scenes/<name>.json for a screen, and
// assets/scenes/<path>.json for a template such as "_prefeb/PopUp". The format is
// described in docs/scene-format.md.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Engine;
class GameObject;

class SceneLibrary {
  public:
    SceneLibrary(Engine& engine, std::string scenesRoot);

    const std::string& root() const { return root_; }
    // The order of the screens, from build-order.txt in the scenes folder (one name a line,
    // '#' starts a comment); empty when the folder has none.
    const std::vector<std::string>& buildOrder() const;
    // Position of a screen in the build order, or -1.
    int buildIndex(const std::string& scene) const;
    // Reads the build order of a scenes folder (empty without a build-order.txt).
    static std::vector<std::string> readBuildOrder(const std::string& scenesRoot);
    bool hasScene(const std::string& name) const;
    // The parsed file (cached); throws std::runtime_error with the file name when it is
    // missing or malformed.
    std::shared_ptr<const nlohmann::json> document(const std::string& path) const;

    // Builds the objects of a scene document's "objects" under the scene root.
    void buildScene(const std::string& name);
    // Builds one object description (and its children) under parent.
    GameObject* buildObject(const nlohmann::json& desc, GameObject* parent);
    GameObject* instantiate(const std::string& templatePath, GameObject* parent);

    // Problems in a scene file and the templates it uses: malformed data, unknown fields,
    // sprite paths with no asset, unknown controller types (when checkControllers).
    std::vector<std::string> check(const std::string& path, bool checkControllers) const;

  private:
    void checkObject(const nlohmann::json& desc, const std::string& where, bool checkControllers,
                     std::vector<std::string>& problems, int depth) const;
    void applyDescription(GameObject& obj, const nlohmann::json& desc);

    Engine& engine_;
    std::string root_;
    mutable std::map<std::string, std::shared_ptr<const nlohmann::json>> cache_;
    mutable std::optional<std::vector<std::string>> buildOrder_;
};

}  // namespace engine
