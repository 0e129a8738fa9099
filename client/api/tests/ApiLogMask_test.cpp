/*
 * Checks that text meant for the log has its secret values replaced by "***" while field names,
 * order and harmless values stay readable. Replies are masked as JSON, and forms field by field.
 */
#include "api/ApiLogMask.h"

#include <gtest/gtest.h>

TEST(ApiLogMask, SecretsAreMaskedAtAnyDepthAndTheRestKept) {
    const std::string body = R"({"status":"OK","data":[{"token":"abc123","user":{"id":7,)"
                             R"("password":"pw1","coin":"250","mobile":"9876543210",)"
                             R"("email":"asha@example.in"},"account":{"number":"0011223344",)"
                             R"("ifsc":"SBIN1","name":"Asha","upi_id":"a@upi"}}]})";
    const std::string masked = ApiLogMask::reply(body);
    EXPECT_EQ(masked, R"({"status":"OK","data":[{"token":"***","user":{"id":7,"password":"***",)"
                      R"("coin":"250","mobile":"***","email":"***"},"account":{"number":"***",)"
                      R"("ifsc":"***","name":"Asha","upi_id":"***"}}]})");
    // Searches for the raw values themselves, and names the one that slipped through.
    for (const char* secret :
         {"abc123", "pw1", "0011223344", "a@upi", "9876543210", "asha@example.in"}) {
        EXPECT_EQ(masked.find(secret), std::string::npos) << secret;
    }
}

// Text that cannot be parsed is replaced by a note of its length: "token=abc123 <html>" has 19
// bytes.
TEST(ApiLogMask, BodyThatIsNotJsonIsNotEchoed) {
    const std::string masked = ApiLogMask::reply("token=abc123 <html>");
    EXPECT_EQ(masked.find("abc123"), std::string::npos);
    EXPECT_NE(masked.find("19 bytes"), std::string::npos);
}

// "Token" is masked despite its capital, and "data" is masked inside its JSON value, where the
// name "A" stays.
TEST(ApiLogMask, FormsMaskSecretFieldsAndSecretsInsideJsonValues) {
    const ApiForm form = {{"TAG", "OTP"},
                          {"mobile", "98"},
                          {"data", R"({"name":"A","password":"pw","key":"K"})"},
                          {"key", "client-key"},
                          {"Token", "t"}};
    EXPECT_EQ(
        ApiLogMask::form(form),
        R"(TAG=OTP&mobile=***&data={"name":"A","password":"***","key":"***"}&key=***&Token=***)");
}
