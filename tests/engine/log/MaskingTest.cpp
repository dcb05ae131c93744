// What of an address may reach a log: the parts that say where it goes stay readable, every part
// that could name or authenticate someone is masked.

#include "engine/log/Masking.h"

#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "engine/device/Browser.h"

namespace engine {
namespace {

struct MaskCase {
    const char* url;
    const char* logged;
};

TEST(MaskingTest, AddressesKeepWhereTheyGoAndHideWhoTheyName) {
    const MaskCase cases[] = {
        {"https://example.com/page", "https://example.com/page"},
        {"https://example.com:8443/api/v2/index.html", "https://example.com:8443/api/v2/index.html"},
        // user-info, whatever it holds
        {"https://alice:hunter22@example.com/x", "https://****@example.com/x"},
        {"ftp://token@host", "ftp://****@host"},
        // every query value, named or not; names stay
        {"https://e.com/cb?state=abc&code=0123456789abcdef", "https://e.com/cb?state=****&code=****cdef"},
        {"https://e.com/?flag&empty=", "https://e.com/?****&empty="},
        // the fragment (OAuth implicit flows put tokens there)
        {"https://e.com/cb#access_token=abcdefghijkl", "https://e.com/cb#****ijkl"},
        // identifier-like path segments
        {"https://e.com/users/1234567/profile", "https://e.com/users/****/profile"},
        {"https://e.com/d/3f9a6c1e-8b2d-4e7f-a5c0-1d2e3f4a5b6c/file",
         "https://e.com/d/****5b6c/file"},
        {"https://e.com/a/deadbeef00.png", "https://e.com/a/****.png"},
        {"https://e.com/t/Zx81kPq0Lm2Nb7Vc9", "https://e.com/t/****7Vc9"},
        // shorter tokens of letters and digits: long ones, and short ones mostly of digits
        {"https://e.com/ad/ADID1234567890/click", "https://e.com/ad/****7890/click"},
        {"https://e.com/r/xy12zq34", "https://e.com/r/****"},
        {"https://e.com/r/k7Qm2Xp9Lw4Z.json", "https://e.com/r/****json"},
        {"https://e.com/u/someone@mail.example/x", "https://e.com/u/****mple/x"},
        {"mailto:someone@example.com", "mailto:****.com"},
        // plain words, short numbers and versions stay
        {"https://e.com/v1/items/42/creative_video.mp4", "https://e.com/v1/items/42/creative_video.mp4"},
        {"https://e.com/books/chapter12/oauth2_callback", "https://e.com/books/chapter12/oauth2_callback"},
        {"https://e.com/v0/oauth2/authorize", "https://e.com/v0/oauth2/authorize"},
        // control characters cannot start a forged log line
        {"https://e.com/a\nERROR fake", "https://e.com/a?ERROR fake"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskUrl(c.url), c.logged) << c.url;
}

TEST(MaskingTest, BrowserLogsTheMaskedAddressAndOpensTheWholeOne) {
    LogCapture capture;
    Browser::ClearOpenedUrls();
    const std::string url = "https://bob:pw@wallet.example/link/1234567890?token=secret-token-value#frag-secret";
    Browser::OpenURL(url);
    ASSERT_EQ(Browser::openedUrls().size(), 1u);
    EXPECT_EQ(Browser::openedUrls().front(), url);
    EXPECT_TRUE(capture.Contains("Browser: opening https://****@wallet.example/link/****7890?token=****alue#****cret"));
    for (const char* secret : {"bob", "pw@", "1234567890", "secret-token", "frag-secret"}) {
        EXPECT_FALSE(capture.Contains(secret)) << secret;
    }
    Browser::ClearOpenedUrls();
}

}  // namespace
}  // namespace engine
