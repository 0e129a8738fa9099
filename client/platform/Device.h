// Device services: network reachability, the app version, a device id, opening an
// address in the browser, the share sheet, keep-awake and run-in-background. The default
// implementation keeps what was asked, so tests can read it and the desktop app can show it.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Device {
  public:
    virtual ~Device() = default;

    virtual bool networkReachable() const { return reachable_; }
    void setNetworkReachable(bool on) { reachable_ = on; }
    virtual std::string appVersion() const { return appVersion_; }
    void setAppVersion(std::string v) { appVersion_ = std::move(v); }
    virtual std::string deviceId() const { return deviceId_; }
    void setDeviceId(std::string id) { deviceId_ = std::move(id); }

    virtual void openURL(const std::string& url) { opened_.push_back(url); }
    const std::vector<std::string>& openedURLs() const { return opened_; }

    struct Share {
        std::string subject, text;
    };
    virtual void shareText(const std::string& subject, const std::string& text) {
        shared_.push_back({subject, text});
    }
    const std::vector<Share>& shares() const { return shared_; }

    void setKeepAwake(bool on) { keepAwake_ = on; }
    bool keepAwake() const { return keepAwake_; }
    void setRunInBackground(bool on) { runInBackground_ = on; }
    bool runInBackground() const { return runInBackground_; }

  private:
    bool reachable_ = true;
    std::string appVersion_ = "1.0";
    std::string deviceId_ = "desktop-device";
    std::vector<std::string> opened_;
    std::vector<Share> shared_;
    bool keepAwake_ = false;
    bool runInBackground_ = false;
};

}  // namespace engine
