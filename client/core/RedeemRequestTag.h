// Named text constants, each equal to its name unless shown otherwise.
#pragma once

// Preference keys of the remembered payout details.
struct RedeemRequestTag {
    static constexpr const char* AccountHolderNames = "AccountHolderNames";
    static constexpr const char* AccountNumber = "AccountNumber";
    static constexpr const char* IFSC = "IFSC";
    static constexpr const char* PaytmMobile = "PaytmMobile";
    static constexpr const char* UPI = "UPI_ID";
};
