// Registers the social screens' controllers: leaderboard, offers, sharing, friends, complaints.
#pragma once

namespace engine {
class ControllerRegistry;
}

void registerSocialControllers(engine::ControllerRegistry& registry);
