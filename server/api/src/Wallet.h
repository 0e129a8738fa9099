// Wallet: payment orders and the sandbox payment, payout requests and their review, histories.
#pragma once

#include <string>

#include "Reply.h"
#include "Services.h"
#include "kelvora/common/Form.h"

namespace kelvora::api {

// What became of an order when its payment page was used.
enum class OrderOutcome { Paid, AlreadyPaid, Cancelled, NotFound };

// An order as the payment page shows it.
struct Order {
    std::string id;
    int64_t userId = 0;
    int64_t amount = 0;
    int status = 0;  // 0 open, 1 paid, 2 cancelled
};

// The wallet operations of the client API, the payment page and the operator.
class Wallet {
  public:
    explicit Wallet(Services& services) : s_(services) {}

    Reply makePaymentRequest(const User& user, const common::Form& form);
    Reply requestPayout(const User& user, const common::Form& form);
    Reply paymentHistory(const User& user);
    Reply redeemHistory(const User& user);

    std::optional<Order> order(const std::string& id);
    // Credits the order's coins once; a second payment of the same order books nothing.
    OrderOutcome pay(const std::string& orderId);
    OrderOutcome cancel(const std::string& orderId);

    // Operator decisions on a held payout; rejecting returns the coins. Returns "" or an error.
    std::string decidePayout(int64_t payoutId, bool approve, const std::string& remark);

  private:
    // The player an order belongs to; nothing for an unknown id.
    std::optional<int64_t> orderOwner(const std::string& orderId);

    Services& s_;
};

}  // namespace kelvora::api
