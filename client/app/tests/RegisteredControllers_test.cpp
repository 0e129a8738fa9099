// The folders that recorded their controllers with kelvora_client_controllers() are the
// ones the app registers: each adds controllers of its own, and none takes another's name
// (a second registration under a name would silently replace the first).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/Controllers.h"
#include "platform/ControllerRegistry.h"

TEST(RegisteredControllers, EveryRecordedFolderAddsControllersUnderNamesOfItsOwn) {
    ASSERT_FALSE(controllerFolders().empty());
    std::map<std::string, std::string> owner;  // controller name -> library
    for (const ControllerFolder& folder : controllerFolders()) {
        engine::ControllerRegistry own;
        folder.registerControllers(own);
        EXPECT_FALSE(own.types().empty()) << folder.library << " registers nothing";
        for (const std::string& type : own.types()) {
            auto [it, fresh] = owner.emplace(type, folder.library);
            EXPECT_TRUE(fresh) << type << " is registered by " << it->second << " and "
                               << folder.library;
        }
    }
    engine::ControllerRegistry all;
    registerAllControllers(all);
    EXPECT_EQ(all.types().size(), owner.size());
}
