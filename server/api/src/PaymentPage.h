// The sandbox payment page: shows an order with Pay and Cancel, and books a payment once.
#pragma once

#include <string>

#include "HttpServer.h"
#include "Wallet.h"

namespace kelvora::api {

// Renders the page for GET and applies the chosen action for POST.
class PaymentPage {
  public:
    explicit PaymentPage(Wallet& wallet) : wallet_(wallet) {}
    // `query` is the text after '?' of a GET.
    HttpResponse show(const std::string& query);
    // `body` is the posted form (order_id, action = "pay" or "cancel").
    HttpResponse act(const std::string& body);

  private:
    HttpResponse page(int status, const std::string& title, const std::string& content);
    Wallet& wallet_;
};

// Escapes text for HTML element content and attribute values.
std::string htmlEscape(const std::string& text);

}  // namespace kelvora::api
