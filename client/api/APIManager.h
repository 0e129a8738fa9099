// The single channel to the API server: adds the common fields, posts the form, shows the
// loading overlay while a request runs, sends a rejected session back to the login screen
// and hands every other reply to the caller's callback on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "api/ApiRequests.h"
#include "api/ApiSettings.h"
#include "core/MessageChannel.h"
#include "platform/Behaviour.h"
#include "platform/HttpClient.h"

class PopUpScript;

// Long-lived engine object (first instance wins) owning the HTTP client, the overlay and the
// message pop-up.
class APIManager : public engine::Behaviour, public MessageChannel {
  public:
    // (status, responsecode): status yes with the whole body, or no with the error text.
    using RequestData = std::function<void(bool status, const std::string& responsecode)>;

    APIManager();
    ~APIManager() override;

    static APIManager* getInstance();

    void Awake() override;
    void OnDestroy() override;

    // Sends the form with the common fields appended; the callback (may be empty) runs from a
    // later frame, in the order replies complete.
    void startRequest(ApiForm form, RequestData callback = nullptr);
    void ShowPopUp(const std::string& text) override;
    void ShowLoading();
    // Hides the overlay and turns automatic hiding back on.
    void StopLoading();
    static std::string getStringCoin(const std::string& amount);

    // Writes a reply to the debug log with its secrets masked.
    void logReply(const std::string& prefix, const std::string& body);

    bool AutoHideLoading = true;
    bool ShowLoadingPage = true;
    std::string URL;
    PopUpScript* PopUp = nullptr;
    engine::GameObject* Loading = nullptr;

    // Time limits of every request; connect and total limits keep a dead host from holding
    // the overlay forever.
    engine::HttpLimits limits;
    engine::HttpClient& http() { return *http_; }
    bool overlayShown() const;

  private:
    void complete(const engine::HttpResponse& r, const RequestData& callback);
    void hideOverlay();
    void log(const std::string& line);

    std::unique_ptr<engine::HttpClient> http_;
    ApiSettings settings_;
    int pumpId_ = 0;
    bool live_ = false;
};
