/*
 * Seats players at one table of a room server and plays the match with one thread per seat. The
 * constructor connects and seats them one after another, comparing room names so that all end up
 * together, and stops at the first failure. Callers check seated() before play, which relies on
 * clients_ and players_ matching index by index.
 */
#include "support/Table.h"

#include <chrono>
#include <thread>

#include "testing/ScriptedClient.h"

namespace kelvora::stack {

// The price is the sum of all entries, so a fee of 50 with 2 seats gives 100. UserLimit is sent as
// text, unlike the other values.
Json tableProperties(int game_type, long long fee, int seats) {
    return Json{{"GameType", game_type},
                {"GAME_ENTRY", fee},
                {"GAME_PRICE", fee * seats},
                {"UserLimit", std::to_string(seats)}};
}

Table::Table(unsigned short port, const std::vector<Player>& players, const Json& properties)
    : players_(players) {
    // Practice and private tables are reached by their code only: the first player opens one
    // and the others join it by that code.
    const int type = properties.value("GameType", 0);
    const bool byCode = type == 3 || type == 4;
    std::string room;
    for (const auto& p : players) {
        auto c = std::make_unique<room::testing::RoomTestClient>("127.0.0.1", port);
        if (int code = c->connect(p.id, p.token); code != 0) {
            failure_ = "connect of " + p.id + " answered " + std::to_string(code);
            return;
        }
        std::string got;
        if (byCode) {
            // The room name is still empty for the first player, who creates the table; later
            // players reuse that name. The creator joins and subscribes like the others, and any
            // failed step clears got.
            got = room.empty()
                      ? c->create("Table", p.id, static_cast<int>(players.size()), properties)
                            .value("room", "")
                      : room;
            if (got.empty() || c->join(got).value("code", -1) != 0 ||
                c->subscribe(got).value("code", -1) != 0)
                got.clear();
        } else {
            got = c->findOrCreate("Table", static_cast<int>(players.size()), properties);
        }
        if (got.empty() || (!room.empty() && got != room)) {
            failure_ = "player " + p.id + " was not seated with the others";
            return;
        }
        room = got;
        clients_.push_back(std::move(c));
    }
    seated_ = true;
}

Table::Outcome Table::play(room::ScriptedGame game, std::chrono::milliseconds quiet) {
    Outcome out;
    // Sized before the threads start, so each thread writes its own element and nothing
    // reallocates.
    out.seen.resize(clients_.size());
    out.finished.resize(clients_.size());
    std::vector<std::unique_ptr<room::ScriptedPlayer>> scripted;
    for (const auto& p : players_)
        scripted.push_back(std::make_unique<room::ScriptedPlayer>(p.id, game));
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> seats;
    for (std::size_t i = 0; i < clients_.size(); ++i)
        seats.emplace_back(
            [&, i] { out.seen[i] = room::playSeat(*clients_[i], *scripted[i], quiet); });
    for (auto& t : seats) t.join();
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Filled after the joins, since vector<bool> packs its bits and neighbouring seats could not
    // write them concurrently.
    for (std::size_t i = 0; i < clients_.size(); ++i) out.finished[i] = scripted[i]->finished();
    if (!scripted.empty()) out.result = scripted[0]->result();
    return out;
}

}  // namespace kelvora::stack
