/*
 * Serves the payment page and applies its two buttons through the wallet. show looks the order up
 * and picks a page by its status; the form on an open order posts the id and the chosen action,
 * which act passes to the wallet, answering by the outcome. Both build their replies with page,
 * which escapes the title but inserts the content as it stands, so whoever builds content must
 * escape the values in it.
 */
#include "PaymentPage.h"

#include "kelvora/common/Form.h"

namespace kelvora::api {

// Replaces the five characters that have meaning in HTML and copies all other bytes, so UTF-8 text
// stays whole. Text that is already escaped gets its ampersands escaped again, so apply it once
// per value.
std::string htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The content is HTML and is not escaped here; only the title is.
HttpResponse PaymentPage::page(int status, const std::string& title, const std::string& content) {
    HttpResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Kelvora payment</title><style>"
        "body{font-family:sans-serif;background:#1d2b53;color:#fff;margin:0;padding:2em;"
        "text-align:center}.card{background:#fff;color:#222;max-width:26em;margin:auto;"
        "border-radius:12px;padding:1.5em}.amount{font-size:2.2em;margin:.4em 0}"
        "button{font-size:1.1em;padding:.6em 1.6em;margin:.4em;border:0;border-radius:8px}"
        ".pay{background:#2e9e44;color:#fff}.cancel{background:#ccc}.note{color:#777;"
        "font-size:.85em}</style></head><body><div class=\"card\"><h1>" +
        htmlEscape(title) + "</h1>" + content +
        "<p class=\"note\">Sandbox payment: no real money moves. Return to the app when done."
        "</p></div></body></html>\n";
    return r;
}

HttpResponse PaymentPage::show(const std::string& query) {
    common::Form form = common::Form::parse(query);
    auto order = wallet_.order(form.get("order_id"));
    if (!order) return page(404, "Order not found", "<p>This payment order does not exist.</p>");
    // Printed from a number, so it needs no escaping.
    const std::string amount = std::to_string(order->amount);
    // Status 1 is paid and 2 is cancelled; any other status falls through to the form with the
    // buttons.
    if (order->status == 1)
        return page(200, "Already paid",
                    "<p class=\"amount\">&#8377; " + amount +
                        "</p><p>This order is paid. The coins are in your wallet.</p>");
    if (order->status == 2)
        return page(200, "Order cancelled",
                    "<p>This order was cancelled. Nothing was charged.</p>");
    // Escaped once for both uses below, as element text and inside a quoted attribute.
    const std::string id = htmlEscape(order->id);
    // Both buttons are named action, and a browser submits only the one pressed, so act receives
    // either pay or cancel. The hidden field carries the order id along.
    return page(200, "Add cash",
                "<p>Order <code>" + id + "</code></p><p class=\"amount\">&#8377; " + amount +
                    "</p><p>" + amount +
                    " coins will be added to your wallet.</p>"
                    "<form method=\"post\" action=\"app_payment.php\">"
                    "<input type=\"hidden\" name=\"order_id\" value=\"" +
                    id +
                    "\">"
                    "<button class=\"pay\" name=\"action\" value=\"pay\">Pay</button>"
                    "<button class=\"cancel\" name=\"action\" value=\"cancel\">Cancel</button>"
                    "</form>");
}

// The action is checked before the wallet is called, so an unknown one changes no order.
HttpResponse PaymentPage::act(const std::string& body) {
    common::Form form = common::Form::parse(body);
    const std::string& id = form.get("order_id");
    const std::string& action = form.get("action");
    if (action != "pay" && action != "cancel")
        return page(400, "Unknown action", "<p>Choose Pay or Cancel.</p>");
    // The page follows the wallet's outcome, not the status shown earlier, since the order may
    // have changed in between, for example when the form was open in two tabs.
    OrderOutcome outcome = action == "pay" ? wallet_.pay(id) : wallet_.cancel(id);
    switch (outcome) {
        case OrderOutcome::Paid:
            return page(200, "Payment successful",
                        "<p>The coins were added to your wallet. You can return to the app.</p>");
        case OrderOutcome::AlreadyPaid:
            return page(200, "Already paid",
                        "<p>This order was paid before; nothing was charged again.</p>");
        case OrderOutcome::Cancelled:
            return page(200, "Order cancelled", "<p>Nothing was charged.</p>");
        // Leaves the switch for the 404 below, which also gives the function a return on every
        // path.
        case OrderOutcome::NotFound:
            break;
    }
    return page(404, "Order not found", "<p>This payment order does not exist.</p>");
}

}  // namespace kelvora::api
