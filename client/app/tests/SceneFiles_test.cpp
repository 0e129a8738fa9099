// Every scene and template file under assets/scenes/ must load cleanly: valid data, known
// fields, sprites that exist and controllers that are registered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/Controllers.h"
#include "platform/ControllerRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneLibrary.h"

namespace fs = std::filesystem;

namespace {

// Returns names in the form the library's check takes: relative to the root, with forward slashes
// and no extension.
std::vector<std::string> sceneFiles(const fs::path& root) {
    std::vector<std::string> out;
    for (auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        auto rel = fs::relative(entry.path(), root).replace_extension("");
        out.push_back(rel.generic_string());
    }
    // Directory iteration has no fixed order. Sorting makes failures appear in the same order on
    // each run.
    std::sort(out.begin(), out.end());
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += "  " + l + "\n";
    return out;
}

}  // namespace

TEST(SceneFiles, EveryFileUnderAssetsScenesChecksClean) {
    // Must come before the checks, which look controller names up in the registry; with none
    // registered, scenes that use controllers would be reported.
    registerAllControllers(engine::ControllerRegistry::global());
    engine::Engine engine(engine::EngineOptions{});
    auto files = sceneFiles(engine.library().root());
    // With no files the loop below would pass without checking anything.
    ASSERT_FALSE(files.empty()) << "no scene files under " << engine.library().root();
    for (const auto& file : files) {
        auto problems = engine.library().check(file, /*checkControllers*/ true);
        EXPECT_TRUE(problems.empty()) << file << ":\n" << joined(problems);
    }
}

// The check above is only worth having if it catches broken files; each fixture shows one fault.
TEST(SceneFiles, TheCheckCatchesBrokenFiles) {
    registerAllControllers(engine::ControllerRegistry::global());
    // Laid out like the real assets folder, with scenes and sprites side by side, because the
    // engine below takes it as its root.
    fs::path root = fs::temp_directory_path() / ("kelvora-scenes-" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes" / "_prefeb");
    fs::create_directories(root / "sprites");
    // Not a real picture. The check asks only whether an asset of that name exists.
    std::ofstream(root / "sprites" / "here.png") << "x";
    struct Case {
        const char* name;
        const char* json;
        // A piece of text that at least one reported problem must contain. Other problems beside
        // it do not fail the case.
        const char* expected;
    } cases[] = {
        {"malformed", R"({"objects": [ {"name": "A", )", "parse error"},
        {"unknownField", R"({"objects": [{"name": "A", "colour": "#FFFFFF"}]})",
         "unknown field \"colour\""},
        {"missingSprite", R"({"objects": [{"name": "A", "image": {"sprite": "not/there"}}]})",
         "no asset for sprite \"not/there\""},
        {"unknownController",
         R"({"objects": [{"name": "A", "controllers": [{"type": "NoSuchScript"}]}]})",
         "unknown controller \"NoSuchScript\""},
        {"brokenTemplate", R"({"objects": [{"template": "_prefeb/Bad"}]})",
         "no asset for sprite \"gone\""},
        {"nestedChild",
         R"({"objects": [{"name": "A", "children": [{"name": "B", "sizes": [1, 2]}]}]})",
         "unknown field \"sizes\""},
    };
    // This template is not in the table. Its missing sprite has to surface through brokenTemplate,
    // which shows that the check follows templates into their own files.
    std::ofstream(root / "scenes" / "_prefeb" / "Bad.json")
        << R"({"object": {"name": "Row", "image": {"sprite": "gone"}}})";
    // The counterpart to the broken fixtures: a check that complained about everything would pass
    // those cases but fail on this file. It uses a sprite that exists, a child and a template.
    std::ofstream(root / "scenes" / "good.json")
        << R"({"objects": [{"name": "A", "image": {"sprite": "here"}, "children": [{"template": "_prefeb/Ok"}]}]})";
    std::ofstream(root / "scenes" / "_prefeb" / "Ok.json") << R"({"object": {"name": "Row"}})";
    // The case name doubles as the file name and as the name passed to the check below.
    for (auto& c : cases)
        std::ofstream(root / "scenes" / (std::string(c.name) + ".json")) << c.json;

    engine::Engine engine(engine::EngineOptions{root.string()});
    EXPECT_TRUE(engine.library().check("good", true).empty())
        << joined(engine.library().check("good", true));
    for (auto& c : cases) {
        auto problems = engine.library().check(c.name, true);
        bool found = false;
        for (auto& p : problems) found = found || p.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << c.name << " should report \"" << c.expected << "\", got:\n"
                           << joined(problems);
    }
    // The expectations above do not stop the test when they fail, so the folder is removed in that
    // case too.
    fs::remove_all(root);
}
